#pragma once
// The Korvo command line that a print hands over, and the batch file that
// carries it.
#include <string>

#include "frontend/settings.h"

namespace frontend {

// "Korvo ", the TIFF path without blanks, " ", then the switches that differ
// from Korvo's defaults, glued together: /P always, /L, /S, /B, /G, "/D ",
// /F, /C, /Q, /R150 or /R75, and /T with the table's path as stored
// (its padding blanks end the line).
std::string commandText(const FrontEndSettings& settings);

// The three lines of "do_kor.bat", each ended by CR LF: "@echo off", the
// command, and the line that deletes the batch.
std::string batchFileText(const std::string& command);

}  // namespace frontend
