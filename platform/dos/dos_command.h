#pragma once
// One command line of the command interpreter, taken apart as COMMAND.COM
// takes it, before anything is looked up or run: the redirection of its
// output, then a built-in command, a change of drive or a program.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct DosCommand {
  enum class Kind {
    kNothing,      // blank, or only "@" and blanks
    kSyntaxError,  // a ">" without a target
    kBuiltIn,
    kDriveChange,  // "X:" alone
    kProgram,
  } kind = Kind::kNothing;

  // Built-in commands: their names end at any delimiter ("ECHO.", "CD..",
  // "DEL/P"); CHDIR is CD and ERASE is DEL.
  enum class BuiltIn { kNone, kEcho, kRem, kChangeDirectory, kDelete, kCopy } builtIn = BuiltIn::kNone;
  std::string arguments;  // a built-in's text after its name, delimiter included

  std::string program;  // the name as typed; it ends at a blank or a switch
  std::string tail;     // the rest, leading blanks skipped, trailing blanks kept
  char drive = 0;       // the letter of a change of drive, as typed

  // ">target" or ">>target" anywhere on the line (the last one counts);
  // "<" and "|" are not interpreted.
  std::optional<std::string> output;
  bool append = false;
};

DosCommand parseDosCommand(std::string_view line);

}  // namespace platform
