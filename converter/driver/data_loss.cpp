/*
 * Watches the failed write count of the output channel and turns each rise into messages, log
 * records and a farewell line. check calls report when the count has moved, and finish sums up
 * after the output is closed, when failures of the closing itself are known as well. A null port_
 * means the job goes to a file, which selects the other wording throughout.
 */
#include "converter/driver/data_loss.h"

#include <cstdio>

#include "converter/driver/processing_log.h"
#include "helpers/number_text.h"
#include "platform/display/cp437.h"

namespace driver {
namespace {

// Two hexadecimal digits and an "h", so 8 gives "08h".
std::string hexStatus(uint8_t status) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", status);
  return text;
}

}  // namespace

// The present count is the starting point, so failures from before the watch do not set off a
// report by themselves.
DataLossWatch::DataLossWatch(KorvoRun& run, StatusScreen& screen, const printer::OutputChannel& output,
                             const printer::PortSink* port)
    : run_(run), screen_(screen), output_(output), port_(port), seen_(output.failedWrites()) {}

std::string DataLossWatch::destination() const {
  return port_ ? "LPT" + helpers::trimmedNumberText(run_.options.lptPort) : run_.options.outputFile;
}

// "the job header" (line 0) or "line 120".
std::string DataLossWatch::lineText(int32_t line) {
  // The number text brings its own leading blank, which is why "line" has none.
  return line <= 0 ? "the job header" : "line" + helpers::numberText(line);
}

std::string DataLossWatch::atLine(int32_t line) { return (line <= 0 ? " in " : " at ") + lineText(line); }

void DataLossWatch::report(int32_t line) {
  // Must be taken before seen_ is updated, or no loss would count as the first.
  const bool first = seen_ == 0;
  // The count may rise by more than one between two checks; all of those pieces are then put down
  // to this line.
  seen_ = output_.failedWrites();
  lastLine_ = line;
  const std::string cause = port_ ? printer::refusalText(port_->lastRefusal()) : "could not be written";
  // The full message and the log record are made once. Later losses just renew the second row, so
  // a printer that stays off line does not fill the log.
  if (first) {
    firstLine_ = line;
    screen_.showMessage(StatusScreen::kMessageRow, destination() + " " + cause + ": printer data lost" + atLine(line));
    std::string record =
        (port_ ? "Printer Data Lost" : "Output Data Lost") + atLine(line) + ": " + destination() + " " + cause;
    if (port_) record += " (status " + hexStatus(port_->lastRefusal()) + ")";
    writeLogRecord(run_, LogRecordKind::kDataLost, record);
  }
  screen_.showMessage(StatusScreen::kSecondMessageRow,
                      "Pieces cut short:" + helpers::numberText(static_cast<int32_t>(seen_)) + ", the last" +
                          atLine(line) + " (" + cause + ")");
}

bool DataLossWatch::finish() {
  // The channel can have failed with seen_ still 0, when no piece was cut short but the end of the
  // job went wrong.
  if (!output_.failed()) return false;
  const std::string where =
      port_ ? "the printer port " + destination() + " (" + platform::utf8TextToCp437(port_->describe()) + ")"
            : "the output file " + destination();
  // A single loss is already in the log with its line, so the summary is written from two pieces
  // on.
  if (seen_ > 1) {
    writeLogRecord(run_, LogRecordKind::kDataLost,
                   (port_ ? "Printer Data Lost in" : "Output Data Lost in") +
                       helpers::numberText(static_cast<int32_t>(seen_)) + " pieces, from " + lineText(firstLine_) +
                       " to " + lineText(lastLine_));
  }
  if (seen_ > 0) {
    std::string line = "Korvo: " + where +
                       " did not take all of the job: " + helpers::trimmedNumberText(static_cast<int32_t>(seen_)) +
                       (seen_ == 1 ? " piece" : " pieces") + " cut short, the first" + atLine(firstLine_);
    if (port_) line += " (" + printer::refusalText(port_->lastRefusal()) + ")";
    run_.farewell.push_back(line);
  }
  // A failure at the end: a print program that reported an error, a file
  // that could not be closed.
  const std::string failure = port_ ? platform::utf8TextToCp437(port_->failure()) : std::string();
  // Runs when no piece was reported, so that the failure still gets a message, or when the port
  // gives a failure text of its own. A file with pieces cut short is skipped, as the lines above
  // have covered it.
  if (seen_ == 0 || !failure.empty()) {
    // Without a text from the port, a general reason is given for the port or the file.
    const std::string why = !failure.empty() ? failure
                            : port_          ? "failed at the end of the job"
                                             : "could not be written whole";
    // Found only when the port was closed: the band says so as well.
    screen_.showMessage(seen_ == 0 ? 21 : 22, destination() + " " + why);
    run_.machine.console().refresh(true);
    run_.farewell.push_back("Korvo: " + where + " " + why);
    writeLogRecord(run_, LogRecordKind::kDataLost,
                   (port_ ? "Printer Data Lost: " : "Output Data Lost: ") + destination() + " " + why);
  }
  return true;
}

}  // namespace driver
