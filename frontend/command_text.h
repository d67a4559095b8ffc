#pragma once
// The Korvo command line that a print hands over, and the batch file that
// carries it.
#include <string>
#include <string_view>

#include "frontend/settings.h"

namespace frontend {

// Whether a value may go into the batch's command line: no redirection (<,
// >), no pipe (|), no slash (which Korvo takes for the start of a switch of
// its own, such as /F) and no control character, which would send the job
// or the interpreter's output elsewhere or break the line. Every value that
// reaches the command (typed, or read from the settings file) passes this.
bool fitsCommandLine(std::string_view value);

// "Korvo ", the TIFF path without blanks, " ", then the switches that differ
// from Korvo's defaults, glued together: /P always, /L (when the job
// reaches the port: no output file, or copies), /S, /B, /G, "/D ",
// /F, /C, /Q, /R150 or /R75, and /T with the table's path as stored
// (its padding blanks end the line).
std::string commandText(const FrontEndSettings& settings);

// The three lines of "do_kor.bat", each ended by CR LF: "@echo off", the
// command, and the line that deletes the batch.
std::string batchFileText(const std::string& command);

}  // namespace frontend
