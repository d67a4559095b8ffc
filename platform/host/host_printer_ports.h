#pragma once
// The printer ports on the host. Each port is whatever KORVO_LPTn names: a
// device (/dev/usb/lp0), a plain file, or "|command words" (a program
// started without a shell and fed on its standard input, such as a raw
// print queue). Unset, LPTn is /dev/usb/lp(n-1) when present, else
// /dev/lp(n-1).
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pc/printer_port.h"
#include "platform/pc/printer_port_sink.h"

namespace platform {

class Machine;

// The base of the ports on the host: what they share is the wait for a
// port that takes nothing, on the host's clock and its ending signals.
class HostPrinterPort : public PrinterPort {
 protected:
  // Waits for a port that takes nothing, in steps: each calls the waiter
  // (and looks for an ending signal), then waitFor(ms), which waits at most
  // that long for the port and says whether something came meanwhile (the
  // program's own output, say). False once the waiter or a signal stops it.
  // Construct it where the stall may begin, call wait() for each attempt
  // that found the port stalled and progress() whenever data went out.
  class Stall {
   public:
    Stall(HostPrinterPort& port, PortStall::Kind kind);
    ~Stall();
    template <typename WaitFor>
    bool wait(WaitFor waitFor) {
      if (!beforeWait()) return false;
      afterWait(waitFor(kStepMs));
      return true;
    }
    void progress();

   private:
    static constexpr int kStepMs = 100;
    bool beforeWait();
    void afterWait(bool somethingCame);
    HostPrinterPort& port_;
    PortStall::Kind kind_;
    int64_t sinceMs_;
    int64_t lastWaitMs_ = 0;
    bool idleBefore_ = false;  // the last wait ended at once with nothing, and nothing went out since
    bool told_ = false;
  };
};

// A device or a named pipe that an output file name points at, written as a
// port is (waiting while it takes nothing, never blocking the program);
// nullptr when it is neither or cannot be opened.
std::unique_ptr<PrinterPort> openDirectOutput(const std::string& hostPath);

// The host target of a port (1 to 4): the setting or the default device.
std::string printerPortTarget(const Machine& machine, int port);

// Why a port (1 to 4) cannot take data, in the host's words ("No such file
// or directory", "Permission denied", "the print program lp is not found");
// "" when it looks able to: a device that opens, a named pipe (it takes
// data once its reader is there), a file that may be written or made, a
// print program that is found. Nothing is started or written.
std::string printerPortProblem(const Machine& machine, int port);

// Opens a port (1 to 4); nullptr when the target cannot be opened or the
// number is no port. A plain file standing in for a printer collects
// everything sent to the port, as paper would.
std::unique_ptr<PrinterPort> openPrinterPort(const Machine& machine, int port);

// The machine's printer ports on the host targets. DOS's printer device
// (COPY FILE LPT1:, >LPT1) keeps a port open until the writer is done with
// it, so one copied file is one print job of a print program.
class HostPrinterPorts final : public PrinterPortSink {
 public:
  explicit HostPrinterPorts(const Machine& machine) : machine_(machine) {}
  ~HostPrinterPorts() override;

  bool writePort(int port, std::string_view bytes) override;
  bool endPortOutput(int port) override;
  std::unique_ptr<PrinterPort> openPort(int port) override;
  void setWaiter(PortWaiter* waiter) override { waiter_ = waiter; }
  std::string portFailure(int port) const override;

 private:
  struct Open {
    std::unique_ptr<PrinterPort> port;
    bool failed = false;
  };
  const Machine& machine_;
  std::array<Open, 4> open_;
  std::array<std::string, 4> failures_;
  PortWaiter* waiter_ = nullptr;
};

}  // namespace platform
