#pragma once
// One run of the converter, from the start-up screen to the end of the job.
#include <string>
#include <vector>

#include "converter/driver/korvo_run.h"

namespace driver {

// Runs the converter with the program's arguments. Never returns normally:
// every way out ends the program (platform::ProgramExit with its status).
[[noreturn]] void runKorvo(KorvoRun& run, const std::vector<std::string>& arguments);

}  // namespace driver
