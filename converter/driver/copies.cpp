#include "converter/driver/copies.h"

#include <algorithm>
#include <string>

#include "converter/driver/helpers/number_text.h"
#include "converter/driver/processing_log.h"
#include "converter/printer/output_channel.h"
#include "platform/command_interpreter.h"

namespace driver {

int32_t sheetCount(int16_t copies, int16_t acrossCount) {
  const int32_t across = std::max<int32_t>(acrossCount, 1);
  return (int32_t{copies} + across - 1) / across;
}

bool printCopies(KorvoRun& run, int16_t copies, int16_t acrossCount, int16_t lptPort) {
  auto& canvas = run.canvas;
  const std::string port = helpers::trimmedNumberText(lptPort);
  const int32_t across = std::max<int32_t>(acrossCount, 1);
  canvas.clear();
  canvas.locate(5, 5);
  canvas.printMessage("Sending multiple copies to LPT" + port + ":");

  platform::CommandInterpreter interpreter(run.machine);
  interpreter.setOutput([&canvas](std::string_view line) { canvas.printMessage(line); });
  bool allSent = true;
  const int32_t sheets = sheetCount(copies, acrossCount);
  for (int32_t sheet = 1; sheet <= sheets; ++sheet) {
    const std::string upTo = helpers::numberText(sheet * across);
    const std::string copyText = upTo + " of" + helpers::numberText(copies);
    writeLogRecord(run, LogRecordKind::kCopyPrinted, copyText);
    canvas.locate(7, 5);
    canvas.printMessage("Now Printing" + upTo + " of" + helpers::printNumber(copies));
    run.machine.console().refresh(false);
    if (interpreter.run("copy /b " + std::string(printer::kTemporaryJobFile) + " lpt" + port + ":") != 0) {
      // The log has just said the sheet was printed: say that it was not.
      allSent = false;
      writeLogRecord(run, LogRecordKind::kDataLost, "Copy" + copyText + " did not reach LPT" + port);
      run.farewell.push_back("Korvo: copy" + copyText + " did not reach the printer port LPT" + port);
    }
  }
  interpreter.run("del ~*.rle");
  run.machine.console().refresh(false);
  return allSent;
}

}  // namespace driver
