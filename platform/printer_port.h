#pragma once
// The parallel printer ports LPT1 to LPT4 of the stand-in PC. Each port is
// whatever KORVO_LPTn names: a device (/dev/usb/lp0), a plain file, or
// "|command words" (a program started without a shell and fed on its
// standard input, such as a raw print queue). Unset, LPTn is
// /dev/usb/lp(n-1) when present, else /dev/lp(n-1).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class Machine;

// INT 17h status bits.
namespace lpt {
constexpr uint8_t kTimeOut = 0x01, kIoError = 0x08, kSelected = 0x10, kOutOfPaper = 0x20;
constexpr uint8_t kAcknowledge = 0x40, kNotBusy = 0x80;
}  // namespace lpt

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Offers the bytes to the printer; returns how many it accepted, in order.
  virtual size_t write(const uint8_t* data, size_t n) = 0;
  // The INT 17h status byte the port reports now.
  virtual uint8_t status() = 0;
  // Ends the output (waits for a print program to finish); false when the
  // printer did not take everything.
  virtual bool close() = 0;
  // What the port is, for messages ("/dev/usb/lp0", "|lp -d plotter").
  virtual std::string describe() const = 0;
};

// The host target of a port (1 to 4): the setting or the default device.
std::string printerPortTarget(const Machine& machine, int port);

// Opens a port; nullptr when the target cannot be opened. A plain file
// standing in for a printer collects everything sent to the port, as paper would.
std::unique_ptr<PrinterPort> openPrinterPort(const Machine& machine, int port);

}  // namespace platform
