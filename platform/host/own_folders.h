#pragma once
// Where the programs keep their own files: the log (state), the settings
// and the default colour table (configuration). On DOS they lie beside the
// program; an installed program keeps them in the user's XDG base folders,
// and KORVO_HOME names one folder for all of them.
#include <functional>
#include <optional>
#include <string>

namespace platform {

// The hidden drives (DosDrives::addHiddenDrive) of the two folders.
constexpr char kStateDrive = '[';
constexpr char kConfigDrive = ']';

struct OwnFolders {
  std::string state;   // host folder of the log
  std::string config;  // host folder of the settings and the default colour table
};

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

// KORVO_HOME (not empty) names the one folder. Otherwise a program that
// keeps its files beside itself has no own folders (nullopt); any other
// uses $XDG_STATE_HOME/korvo and $XDG_CONFIG_HOME/korvo (absolute values
// only, as the XDG rules say), by default $HOME/.local/state/korvo and
// $HOME/.config/korvo; nullopt when there is no home folder either.
std::optional<OwnFolders> ownFolders(const EnvironmentLookup& environment, bool besideProgram);

// Whether a program keeps its files beside itself: its folder lies in a
// drive (the program has a DOS path), the user may write it, and it is no
// folder of installed programs: not below /usr (where nothing is written,
// even by root) and not named "bin" (~/.local/bin, /opt/x/bin).
bool keepsFilesBeside(const std::string& programDosPath, const std::string& programHostPath);

}  // namespace platform
