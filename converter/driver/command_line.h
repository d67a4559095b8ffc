#pragma once
// The command line and parameter files of the converter.
#include <string>
#include <string_view>
#include <vector>

#include "converter/driver/conversion_options.h"
#include "platform/pc/machine.h"

namespace driver {

// Cuts the text at every character of the delimiter set into entries 1, 2, 3
// and so on of the table; entries the split does not reach keep their
// content. Two delimiters in a row give an empty field. Returns the number of
// fields the text held (entries beyond the table's end are dropped).
int splitFields(std::string_view text, std::string_view delimiters, FieldTable& table);

// The command-line text: the arguments joined by single blanks, leading
// blanks skipped, a to z turned into A to Z; nothing else changes.
std::string commandLineText(const std::vector<std::string>& arguments);

// What the command line asks for before any image is read.
enum class CommandLineOutcome {
  kRunJob,
  kFrontEnd,
  kHelp,
  kImageNotFound,
  kParameterFileNotFound,
  kParameterFileUnreadable,  // the host failed a read of it
};

struct ParsedCommandLine {
  CommandLineOutcome outcome = CommandLineOutcome::kRunJob;
  std::string imageFile;
  std::vector<std::string> parameterFiles;  // read, in order, as named
  std::string unreadable;                   // kParameterFileUnreadable: the file
  std::string failure;                      // and what the host said
};

// Fills the table from the text, finds the image file (trying ".TIF"
// appended first), reads parameter files named by "@" fields (their first
// line replaces entries 1, 2, 3 ...), and tells how the run goes on.
ParsedCommandLine parseCommandLine(platform::Machine& machine, std::string_view text, FieldTable& fields);

// Sets the options from entries 2 to 30, each read by its first letter.
void readSwitches(const FieldTable& fields, ConversionOptions& options);

// The limits applied right after the switches: quality at least 1, a
// brightness of 0 or less becomes 1, gamma 0 becomes 1 and above 4 becomes 4.
void applySwitchLimits(ConversionOptions& options);

// Places "Kgui" and Enter in the keyboard buffer, for DOS to read next.
void startFrontEnd(platform::Machine& machine);

}  // namespace driver
