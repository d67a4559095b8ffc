#pragma once
// The options every Linux program answers, beside the DOS switches.
#include <string>
#include <string_view>
#include <vector>

namespace helpers {

// The programs' version: the project's one version, as the build sets it
// ("1.52"); the screens' own texts keep theirs.
std::string_view programVersion();

enum class HostOption { kNone, kHelp, kVersion };

// --help or -h among the arguments asks for the help text, --version for
// the version line; help wins when both are there.
HostOption hostOption(const std::vector<std::string>& arguments);

// The usual one-line form: the program's name and the version ("Korvo 1.52").
std::string versionLine(std::string_view program);

}  // namespace helpers
