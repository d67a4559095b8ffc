#pragma once
// A command-line argument as the shell wrote it, read before the DOS
// command line is cut at blanks and slashes: a host path (sub/x.tif,
// ../x.tif, ~/scans/x.tif, /home/ann/x.tif) names that file, or is refused
// with the reason and what to write instead; it never falls apart into DOS
// fields of which one names another file. The DOS forms keep their meaning:
// switches with or without a slash, glued together (/P1/R300), and paths
// with drive letters and backslashes.
#include <string>
#include <string_view>

#include "platform/pc/machine.h"

namespace platform {

struct HostPathArgument {
  enum class Kind {
    kDosText,  // no host path: the argument as it is
    kDosPath,  // a host path of a file: dosPath names it for DOS
    kRefused,  // a host path that cannot be printed: reason says why
  } kind = Kind::kDosText;
  std::string dosPath;
  std::string reason;
};

// An argument with a slash after its first character (or "~/" before a
// path) is a host path when the host has it, or has the folder it would lie
// in; relative paths start from the DOS current directory, "~" is HOME. A
// file inside a drive is named by its DOS path (relative to the current
// directory when it lies below it); a folder, a file outside every drive,
// one without a DOS name of its own (two names of its folder come to one)
// and one whose DOS path is longer than 64 characters are refused. An
// argument the host does not have is DOS text, unless one of its pieces
// after a slash names a file in the current directory: the DOS fields
// would take that file, which the path does not mean, so it is refused.
HostPathArgument readHostPathArgument(const Machine& machine, std::string_view argument);

}  // namespace platform
