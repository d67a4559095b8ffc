#pragma once
// Runs the converter in-process on a test machine: a temporary folder as
// drive C:, a scripted keyboard, a fake clock, a canvas in memory, and the
// printer ports LPT1 to LPT4 as the files lpt1 to lpt4 of the folder.
#include <string>
#include <vector>

#include "converter/driver/korvo_run.h"
#include "converter/driver/run_sequence.h"
#include "platform/display/canvas.h"
#include "platform/dos/dos_drives.h"
#include "platform/host/host_printer_ports.h"
#include "platform/pc/clock.h"
#include "platform/pc/console.h"
#include "platform/pc/machine.h"
#include "platform/pc/program_exit.h"
#include "tests/support/temp_folder.h"

namespace driver {

class KorvoHarness {
 public:
  KorvoHarness()
      : drives({{'C', folder.path().string()}}, 'C', "\\"), machine(clock, drives, console), run(machine, canvas) {
    machine.programPath = "C:\\KORVO.EXE";
    clock.time.year = 1997, clock.time.month = 6, clock.time.day = 2;
    clock.time.hour = 15, clock.time.minute = 29;
    machine.setEnvironment("KORVO_SCREENSHOT", std::nullopt);
    for (int port = 1; port <= 4; ++port)
      machine.setEnvironment("KORVO_LPT" + std::to_string(port),
                             (folder.path() / ("lpt" + std::to_string(port))).string());
    machine.printerPorts = &ports;
  }

  // Runs Korvo with the arguments (one string, split at blanks) and returns the exit status.
  int korvo(const std::string& commandLine) {
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start <= commandLine.size()) {
      const size_t end = commandLine.find(' ', start);
      arguments.push_back(commandLine.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    try {
      runKorvo(run, arguments);
    } catch (const platform::ProgramExit& exit) {
      return exit.status;
    }
    return -1;
  }

  testing_support::TempFolder folder;
  platform::FakeClock clock;
  platform::ScriptedConsole console;
  platform::DosDrives drives;
  platform::Machine machine;
  platform::HostPrinterPorts ports{machine};
  platform::Canvas canvas;
  KorvoRun run;
};

}  // namespace driver
