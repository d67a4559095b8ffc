/*
 * Turns events of a run into text records and appends them to the log. writeLogRecord asks
 * logRecordLines for the lines, ends each with CR LF and sends the whole record in one write. Both
 * read the shared KorvoRun, so its fields must be set before the record that uses them.
 */
#include "converter/driver/processing_log.h"

#include <cmath>

#include "converter/driver/messages.h"
#include "helpers/number_text.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/dos_text.h"

namespace driver {
namespace {
// Counts 300 dots to the inch whatever the job's resolution: 2550 dots give 8.5.
std::string inches(int32_t dots) {
  return helpers::formatPicture(helpers::numberText(static_cast<float>(dots) / 300.0f), "##.##");
}
}  // namespace

std::string logFileName(platform::Machine& machine) { return platform::stateFolder(machine) + "Korvo.log"; }

std::vector<std::string> logRecordLines(KorvoRun& run, LogRecordKind kind, std::string_view text) {
  const platform::DosDateTime now = run.machine.clock().now();
  switch (kind) {
    case LogRecordKind::kStart:
      return {platform::dateText(now) + ":(" + platform::timeText(now) + "):------Start processing file " +
                  std::string(text) + "-------------",
              "Command line: " + run.commandLine,
              "Image size  :" + inches(run.info.imageWidth) + "\" X " + inches(run.info.imageLength) + "\""};
    // The start record is written before runJob replaces the image size with the output size, so
    // this is the source size.
    case LogRecordKind::kColorTable: return {"Color Table : " + shownName(run, run.colorTableName)};
    case LogRecordKind::kAborted: {
      // By now imageLength normally holds output rows, as lineCounter does: 1 row of 3 gives 33.
      // The test avoids dividing by zero.
      const double percent =
          run.info.imageLength > 0 ? std::floor(100.0 * run.lineCounter / run.info.imageLength) : 0.0;
      return {"Processing Aborted at" + helpers::numberText(percent) + "%"};
    }
    case LogRecordKind::kFinished:
      return {"Total Processing Time :" +
              helpers::clockText(helpers::secondsOfDay(platform::timeText(now)) - run.jobStartSeconds)};
    case LogRecordKind::kCopyPrinted:
      return {"Printed Copy " + std::string(text) + " (" + platform::timeText(now) + ") "};
    case LogRecordKind::kDataLost:
    case LogRecordKind::kOutcome: return {std::string(text)};
  }
  return {};
}

void writeLogRecord(KorvoRun& run, LogRecordKind kind, std::string_view text) {
  // Set even if the write below fails; stopJob logs an ending only when this is set.
  if (kind == LogRecordKind::kStart) run.logOpened = true;
  std::string record;
  for (const auto& line : logRecordLines(run, kind, text)) record += line + "\r\n";
  const std::string name = logFileName(run.machine);
  auto file = run.machine.drives().openAppend(name);
  bool written = false;
  if (file) {
    written = file->write(record.data(), static_cast<int32_t>(record.size())) == static_cast<int32_t>(record.size());
    // close() comes first so that it runs after a short write too.
    written = file->close() && written;
  }
  static const std::string warning = "Korvo: warning: the log ";
  if (!written) {
    const std::string line = warning + shownName(run, name) + " could not be written";
    // Each failing record builds the same line, so it is kept once.
    for (const auto& seen : run.farewell)
      if (seen == line) return;
    run.farewell.push_back(line);
  }
}

}  // namespace driver
