#pragma once
// Printer data going straight to a parallel printer port, byte by byte in
// the manner of the BIOS printer service, whole strings at a time.
#include <cstdint>
#include <memory>
#include <string>

#include "converter/printer/output_channel.h"
#include "platform/pc/printer_port.h"

namespace printer {

// An attempt succeeded when the printer is selected and reports neither
// out of paper, an I/O error, a time-out nor a reserved bit; busy and
// acknowledge do not count.
constexpr bool attemptSucceeded(uint8_t status) { return ((status | 0x80) & 0xBF) == 0x90; }

struct PortWrite {
  size_t sent = 0;       // bytes of the string the printer took, from its start
  uint8_t status = 0;    // the status of the last attempt (the refusal when not all were sent)
  bool stopped = false;  // the wait for a port that took nothing was stopped
};

// Sends the string to the port: each byte gets up to two attempts; when
// both fail, that byte and the rest of the string are not sent. An empty
// string makes no attempt. The port answers runs of bytes, so a string the
// printer takes costs one host write, not one per byte. A port that takes
// nothing is waited for, not counted as a refusal; a stopped wait ends the
// string there.
PortWrite writePrinterPort(platform::PrinterPort& port, const uint8_t* data, size_t n);

class PortSink final : public ByteSink {
 public:
  explicit PortSink(std::unique_ptr<platform::PrinterPort> port) : port_(std::move(port)) {}
  // False when the string was cut short: its rest is lost.
  bool write(const uint8_t* data, size_t n) override;
  // False when the port reported a failure at its end (a print program
  // that failed), or when the wait for it to finish was stopped.
  bool close() override;
  bool stopped() const override { return stopped_; }
  // The job is stopped: a print program is ended before its input closes.
  void abandon() {
    if (port_) port_->abandon();
  }
  // Whether abandon() ended a print program that was still running.
  bool endedProgram() const { return port_ && port_->endedProgram(); }
  bool feedsProgram() const { return port_ && port_->feedsProgram(); }
  void setWaiter(platform::PortWaiter* waiter) {
    if (port_) port_->setWaiter(waiter);
  }

  // Strings cut short so far, the bytes they lost, and the status byte of
  // the last refusal.
  uint32_t stringsCut() const { return stringsCut_; }
  uint64_t bytesLost() const { return bytesLost_; }
  uint8_t lastRefusal() const { return lastRefusal_; }
  std::string describe() const { return port_ ? port_->describe() : std::string(); }
  std::string failure() const { return port_ ? port_->failure() : std::string(); }

 private:
  std::unique_ptr<platform::PrinterPort> port_;
  uint32_t stringsCut_ = 0;
  uint64_t bytesLost_ = 0;
  uint8_t lastRefusal_ = 0;
  bool closed_ = false;
  bool closedWell_ = true;
  bool stopped_ = false;
};

// Why a printer refused a byte, from its status: "out of paper", "I/O
// error", "not answering" (time-out), "off line" (not selected).
std::string refusalText(uint8_t status);

}  // namespace printer
