#pragma once
// The DOS and BIOS services both programs use, on the stand-in PC.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/machine.h"

namespace platform {

// The full DOS path of the running program (at most 80 characters), "" before DOS 3.
std::string programPath(platform::Machine& machine);
// The folder of the running program up to and including its last backslash,
// "" when the path is unknown: where the programs keep their own files.
std::string programFolder(platform::Machine& machine);
// The folders of the program's own files, up to and including a backslash:
// the log's (state) and the settings' and default colour table's (config).
// Those the machine gives an installed program, else the program's folder.
std::string stateFolder(platform::Machine& machine);
std::string configFolder(platform::Machine& machine);
// -1 when a directory search (attributes 27h) finds a match, else 0.
int16_t fileExists(platform::Machine& machine, std::string_view fileSpec);
// The size of the first match, -1 when nothing is found.
int32_t firstFileSize(platform::Machine& machine, std::string_view fileSpec);
// Replaces whatever is in the BIOS keyboard buffer by the text's keystrokes
// (at most 15; character 0 and the next character make one extended key).
void stuffKeyboard(platform::Machine& machine, std::string_view text);
// Returns after n changes of the low byte of the BIOS tick count, or as
// soon as a signal is ending the program.
void waitTicks(platform::Machine& machine, int16_t n);

}  // namespace platform
