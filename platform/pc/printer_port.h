#pragma once
// The parallel printer ports LPT1 to LPT4 of the stand-in PC, as the BIOS
// printer service (INT 17h) sees them: status bits, a port that takes bytes
// or refuses them, the waits of a port that takes nothing, and a printer
// whose answers a test scripts. The host's ports are host_printer_ports.h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pc/printer_port_sink.h"

namespace platform {

// INT 17h status bits.
namespace lpt {
constexpr uint8_t kTimeOut = 0x01, kIoError = 0x08, kSelected = 0x10, kOutOfPaper = 0x20;
constexpr uint8_t kAcknowledge = 0x40, kNotBusy = 0x80;
// What the BIOS answers for a byte the printer took at once.
constexpr uint8_t kReady = kNotBusy | kSelected;
}  // namespace lpt

// The INT 17h status of a Linux printer device's LPGETSTATUS byte (the
// parallel port's status lines): selected, out of paper and not busy as
// they are, I/O error from the active-low error line, acknowledge from the
// active-low acknowledge line.
constexpr uint8_t biosPrinterStatus(int lpStatus) { return static_cast<uint8_t>((lpStatus ^ 0x48) & 0xF8); }

// What INT 17h function 0 (print character) answered, for a run of bytes.
struct PrintAnswer {
  size_t bytes = 0;    // how many bytes, from the first offered, the answer covers
  uint8_t status = 0;  // the status byte returned for each of them
  // The wait for a port that took nothing was stopped (Escape, a signal):
  // no byte was refused, and nothing more goes out.
  bool stopped = false;
};

// A port that takes no data for a while: a printer that does not read, a
// named pipe without a reader, a print program that does not end.
struct PortStall {
  enum class Kind { kOpening, kWriting, kFinishing } kind = Kind::kWriting;
  std::string port;      // what the port is ("/dev/usb/lp0", "|lp -d plotter")
  int64_t waitedMs = 0;  // since the port last took data
};

// What keeps the program alive while a port takes nothing: the keyboard,
// the clock, the screen. No byte is dropped while it waits.
class PortWaiter {
 public:
  virtual ~PortWaiter() = default;
  // Called about every 100 ms while the port takes nothing (the first time
  // at once); false stops the job: the port gives up and sends no more.
  virtual bool keepWaiting(const PortStall& stall) = 0;
  // The port took data again after keepWaiting was called.
  virtual void stallEnded() {}
};

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // INT 17h function 0 for the bytes in turn, from the first (n > 0). The
  // answer covers one byte, or a run of bytes that the printer took one
  // after the other with the same status (a host port takes a whole string
  // in one write where it can). A byte the printer did not take is always
  // answered on its own, with a status that says why (time-out, I/O error,
  // out of paper, not selected). A port that takes nothing is waited for
  // (see setWaiter), never left: the answer then says stopped.
  virtual PrintAnswer print(const uint8_t* data, size_t n) = 0;
  // INT 17h function 2: the status the port reports now.
  virtual uint8_t status() = 0;
  // Ends the output (waits for a print program to finish); false when the
  // printer did not take everything or the program failed.
  virtual bool close() = 0;
  // What the port is, for messages ("/dev/usb/lp0", "|lp -d plotter").
  virtual std::string describe() const = 0;
  // Why the port failed, for messages ("" when it did not): a print
  // program's exit status and the last line it wrote.
  virtual std::string failure() const { return {}; }
  // The job is stopped (Escape, a signal): a print program is ended
  // (SIGTERM) before its input is closed, so that it never takes part of a
  // job for a whole one; a device or a file is closed.
  virtual void abandon() { close(); }
  // Whether abandon() ended a print program that was still running.
  virtual bool endedProgram() const { return false; }
  // Whether the port feeds a print program (a job it gets is one print job).
  virtual bool feedsProgram() const { return false; }

  // Who keeps the program alive while the port takes nothing. Without one
  // the port waits until it takes data again or an ending signal arrives.
  void setWaiter(PortWaiter* waiter) { waiter_ = waiter; }
  // A wait of print() or close() was stopped.
  bool stopped() const { return stopped_; }

 protected:
  // The host ports wait for a port that takes nothing (host_printer_ports.h).
  PortWaiter* waiter_ = nullptr;
  bool stopped_ = false;
};

// A printer for tests: each call of print answers one byte with the next
// status of the sequence (kReady once the sequence is used up) and keeps
// the byte offered.
class ScriptedPrinterPort final : public PrinterPort {
 public:
  PrintAnswer print(const uint8_t* data, size_t n) override;
  uint8_t status() override { return statuses.empty() ? afterwards : statuses.front(); }
  bool close() override {
    closed = true;
    return closeSucceeds;
  }
  std::string describe() const override { return "scripted printer"; }

  std::deque<uint8_t> statuses;  // the answers to come, one per call of print
  uint8_t afterwards = lpt::kReady;
  std::string offered;  // every byte offered, once per attempt
  int calls = 0;
  bool closeSucceeds = true;
  bool closed = false;
};

}  // namespace platform
