/*
 * Feeds strings to the printer port and tells a stopped wait, where the rest is merely unsent,
 * from a refusal, where it is counted as lost.
 */
#include "converter/printer/port_sink.h"

#include <algorithm>

namespace printer {

PortWrite writePrinterPort(platform::PrinterPort& port, const uint8_t* data, size_t n) {
  PortWrite result;
  // Set by one failed attempt and cleared by progress, so only two failures in a row give up.
  bool failedOnce = false;
  while (result.sent < n) {
    const platform::PrintAnswer answer = port.print(data + result.sent, n - result.sent);
    if (answer.stopped) {
      result.stopped = true;
      break;
    }
    result.status = answer.status;
    if (attemptSucceeded(answer.status)) {
      // At least 1, so the loop always advances, and at most what is left: with 6 bytes left, 0
      // counts as 1 and 20 as 6.
      result.sent += std::clamp<size_t>(answer.bytes, 1, n - result.sent);
      failedOnce = false;
    } else if (failedOnce) {
      break;  // the second attempt failed too: the rest of the string is lost
    } else {
      failedOnce = true;
    }
  }
  return result;
}

bool PortSink::write(const uint8_t* data, size_t n) {
  if (!port_ || closed_) return false;
  const PortWrite written = writePrinterPort(*port_, data, n);
  if (written.sent == n) return true;
  if (written.stopped) {
    stopped_ = true;
    return false;
  }
  ++stringsCut_;
  bytesLost_ += n - written.sent;
  lastRefusal_ = written.status;
  return false;
}

bool PortSink::close() {
  if (!closed_) {
    closed_ = true;
    closedWell_ = port_ && port_->close();
    stopped_ = stopped_ || (port_ && port_->stopped());
  }
  return closedWell_;
}

// The first match wins when several bits are set; kSelected counts when it is missing.
std::string refusalText(uint8_t status) {
  if (status & platform::lpt::kOutOfPaper) return "out of paper";
  if (status & platform::lpt::kIoError) return "I/O error";
  if (status & platform::lpt::kTimeOut) return "not answering";
  if (!(status & platform::lpt::kSelected)) return "off line";
  return "refused the data";
}

}  // namespace printer
