/*
 * Prints a multi-copy job by having the command interpreter copy the temporary job file to the
 * printer port once per sheet, with the screen, the log and the farewell lines kept in step. Each
 * sheet ends as printed, lost or stopped: a loss lets the next sheet go ahead, a stop ends the
 * loop. The stall watch is hooked into the printer ports for the length of that loop.
 */
#include "converter/driver/copies.h"

#include <algorithm>
#include <string>

#include "converter/driver/port_wait.h"
#include "converter/driver/processing_log.h"
#include "converter/printer/output_channel.h"
#include "helpers/number_text.h"
#include "platform/display/cp437.h"
#include "platform/dos/command_interpreter.h"
#include "platform/host/signal_cleanup.h"

namespace driver {
namespace {

// A line of the copies screen from column 5, blanking what a longer one
// left there.
void showLine(platform::Canvas& canvas, int row, const std::string& text) {
  canvas.locate(row, 5);
  std::string line = text.substr(0, 75);
  // Padding to the full 75 characters wipes the tail of a longer line shown before.
  line.resize(75, ' ');
  canvas.print(line);
}

}  // namespace

// Rounds up: 7 copies with 3 across give (7 + 2) / 3 = 3 sheets, and 0 copies give none. The sum
// is done in 32 bits, so 32767 copies do not overflow.
int32_t sheetCount(int16_t copies, int16_t acrossCount) {
  const int32_t across = std::max<int32_t>(acrossCount, 1);
  return (int32_t{copies} + across - 1) / across;
}

CopiesOutcome printCopies(KorvoRun& run, int16_t copies, int16_t acrossCount, int16_t lptPort) {
  auto& canvas = run.canvas;
  auto& console = run.machine.console();
  const std::string port = helpers::trimmedNumberText(lptPort);
  // The same lower bound as in sheetCount, so that the progress figures match the number of
  // sheets.
  const int32_t across = std::max<int32_t>(acrossCount, 1);
  canvas.clear();
  canvas.locate(5, 5);
  canvas.printMessage("Sending multiple copies to LPT" + port + ":");

  platform::CommandInterpreter interpreter(run.machine);
  interpreter.setOutput([&canvas](std::string_view line) { canvas.printMessage(line); });
  // Rows 9 and 10 say what a port that takes no data is waited for.
  PortStallWatch stalls(run, "LPT" + port, [&canvas](const std::string& first, const std::string& second) {
    showLine(canvas, 9, first);
    showLine(canvas, 10, second);
  });
  auto* ports = run.machine.printerPorts;
  // The ports now hold a pointer to the local stalls, which has to be withdrawn before this
  // function returns.
  if (ports) ports->setWaiter(&stalls);
  CopiesOutcome outcome = CopiesOutcome::kPrinted;
  const int32_t sheets = sheetCount(copies, acrossCount);
  for (int32_t sheet = 1; sheet <= sheets && outcome != CopiesOutcome::kStopped; ++sheet) {
    // Counts images by full sheets: with 3 across the first sheet shows 3 and the second 6.
    const std::string upTo = helpers::numberText(sheet * across);
    const std::string copyText = upTo + " of" + helpers::numberText(copies);
    canvas.locate(7, 5);
    canvas.printMessage("Now Printing" + upTo + " of" + helpers::printNumber(copies));
    // The screen is up to date before the copy waits for the port.
    console.refresh(true);
    // Once an ending signal is noted no further copy is started; the 1 merely stands in for a
    // status, as the signal is tested first below.
    const int status = platform::endingSignal() == 0
                           ? interpreter.run("copy /b " + std::string(printer::kTemporaryJobFile) + " lpt" + port + ":")
                           : 1;
    // A stop is tested before the status, so an interrupted copy is recorded as stopped and not as
    // lost. With both a signal and Escape, the signal is named.
    if (const int signal = platform::endingSignal(); signal != 0 || stalls.escaped()) {
      // Not printed, whatever part of it went out.
      const std::string by = signal ? "by " + platform::signalName(signal) : "with Escape";
      std::string record = "Copy" + copyText + " not printed: stopped " + by;
      if (!stalls.stoppedWait().empty()) record += " (" + stalls.stoppedWait() + ")";
      writeLogRecord(run, LogRecordKind::kOutcome, record);
      if (signal) run.farewell.push_back("Korvo: copy" + copyText + " stopped " + by + ": not printed");
      outcome = CopiesOutcome::kStopped;
    } else if (status != 0) {
      // The log says the sheet was not printed, and why.
      const std::string why = ports ? platform::utf8TextToCp437(ports->portFailure(lptPort)) : std::string();
      const std::string text = "Copy" + copyText + " did not reach LPT" + port + (why.empty() ? "" : ": " + why);
      writeLogRecord(run, LogRecordKind::kDataLost, text);
      showLine(canvas, 9, text);
      run.farewell.push_back("Korvo: copy" + copyText + " did not reach the printer port LPT" + port +
                             (why.empty() ? "" : " (" + why + ")"));
      // Nothing sets this back to kPrinted, so one lost sheet marks the whole step even when later
      // ones get through.
      outcome = CopiesOutcome::kLost;
    } else {
      writeLogRecord(run, LogRecordKind::kCopyPrinted, copyText);
    }
  }
  if (ports) ports->setWaiter(nullptr);
  // A job with lost sheets has its temporary files deleted too.
  if (outcome != CopiesOutcome::kStopped) interpreter.run("del ~*.rle");
  console.refresh(true);
  return outcome;
}

}  // namespace driver
