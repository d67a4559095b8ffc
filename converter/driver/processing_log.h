#pragma once
// The processing log "Korvo.log" beside the program (or in the state folder
// of an installed one): opened, appended to and closed for every record,
// DOS text lines (CR LF).
#include <string>
#include <string_view>
#include <vector>

#include "converter/driver/korvo_run.h"

namespace driver {

// Kind 6 records data that did not reach the printer or the output file,
// kind 7 how a run ended that the other kinds do not tell (a refusal, a
// stop by a signal, a print program ended); the line of both is the text
// given.
enum class LogRecordKind {
  kStart = 1,
  kColorTable = 2,
  kAborted = 3,
  kFinished = 4,
  kCopyPrinted = 5,
  kDataLost = 6,
  kOutcome = 7
};

// The log's DOS path: the program's folder (the state folder of an
// installed program) and "Korvo.log", or "Korvo.log" in the current
// directory when the program's path is unknown.
std::string logFileName(platform::Machine& machine);

// The lines of a record (without line ends).
std::vector<std::string> logRecordLines(KorvoRun& run, LogRecordKind kind, std::string_view text);

// Appends a record. A log that cannot be written costs one warning (shown
// once, after the run), never the job.
void writeLogRecord(KorvoRun& run, LogRecordKind kind, std::string_view text = {});

}  // namespace driver
