/*
 * Picks the help or version request out of an argument list and builds the version line.
 */
#include "helpers/host_options.h"

namespace helpers {

HostOption hostOption(const std::vector<std::string>& arguments) {
  HostOption asked = HostOption::kNone;
  for (const auto& argument : arguments) {
    if (argument == "--help" || argument == "-h") return HostOption::kHelp;
    // No return here: a --help further on must still win.
    if (argument == "--version") asked = HostOption::kVersion;
  }
  return asked;
}

std::string_view programVersion() { return KORVO_VERSION; }

std::string versionLine(std::string_view program) { return std::string(program) + " " + std::string(programVersion()); }

}  // namespace helpers
