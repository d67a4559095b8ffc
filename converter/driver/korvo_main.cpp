// Korvo, the converter: a CMYK TIFF in, a printer job out.
#include <cstdio>
#include <string>
#include <vector>

#include "converter/driver/messages.h"
#include "converter/driver/run_sequence.h"
#include "helpers/host_options.h"
#include "platform/display/canvas.h"
#include "platform/display/canvas_view.h"
#include "platform/display/cp437.h"
#include "platform/host/host_pc.h"
#include "platform/host/signal_cleanup.h"
#include "platform/pc/program_exit.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  switch (helpers::hostOption(arguments)) {
    case helpers::HostOption::kHelp:
      for (const auto& line : driver::hostHelpLines()) std::printf("%s\n", line.c_str());
      return platform::status::kSuccess;
    case helpers::HostOption::kVersion:
      std::printf("%s\n", helpers::versionLine("Korvo").c_str());
      return platform::status::kSuccess;
    case helpers::HostOption::kNone: break;
  }

  platform::HostPc pc(/*wantMouse=*/false);
  platform::Canvas canvas;
  platform::CanvasTerminalView view(canvas);
  pc.console().setView(&view);

  driver::KorvoRun run(pc.machine(), canvas);
  int status = platform::status::kSuccess;
  int signal = 0;
  {
    // A signal that ends the program is noted and ends the job in order.
    const platform::EndingSignalsInOrder inOrder;
    try {
      driver::runKorvo(run, arguments);
    } catch (const platform::ProgramExit& exit) {
      status = exit.status;
    }
    signal = platform::endingSignal();
  }
  pc.releaseTerminal();
  // What the graphics screen showed last but the normal screen would lose.
  for (const auto& line : run.farewell) std::fprintf(stderr, "%s\n", platform::cp437TextToUtf8(line).c_str());
  // The run ends by the signal that stopped it: no hand-over then.
  if (signal) platform::endBySignal(signal);
  return pc.handOver(status);
}
