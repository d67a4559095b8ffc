#pragma once
// Where the command interpreter finds the program a command names. A name
// with a drive or folder is looked for there only; a bare name in the
// current directory, then beside the running program, then in the host
// PATH folders (for the hand-over between the two programs, beside the
// running program first). In each folder NAME.COM, NAME.EXE, NAME.BAT and
// then a host executable named NAME in any case; a name with one of those
// extensions is looked for as it is, any other extension never runs. For
// the hand-over, beside the running program the host executable comes
// first: the real program, not a batch, COM or EXE of its name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/machine.h"

namespace platform {

enum class ProgramSearch {
  kCurrentDirectoryFirst,  // as DOS does
  kBesideProgramFirst,     // the hand-over: the two programs find each other
};

struct ProgramFile {
  std::string hostPath;
  bool batch = false;  // a batch file the interpreter runs itself
};

// The host folders a program name is looked for in, in order.
std::vector<std::string> programFolders(const Machine& machine, std::string_view name, ProgramSearch search);

// The program a name stands for; nullopt when there is none.
std::optional<ProgramFile> findProgram(const Machine& machine, std::string_view name, ProgramSearch search);

}  // namespace platform
