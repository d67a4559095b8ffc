#pragma once
// The printer-port service of the machine: where bytes for a parallel
// printer port go when DOS copies a file to LPTn: (the port service behind
// INT 17h), and the ports a program drives itself. The machine holds one
// service for all ports, or none.
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class PrinterPort;
class PortWaiter;

class PrinterPortSink {
 public:
  virtual ~PrinterPortSink() = default;
  // Sends the bytes to port 1 to 4 (LPT1 to LPT4); false when the port did
  // not take all of them (missing, off line, write error).
  virtual bool writePort(int port, std::string_view bytes) = 0;
  // The writer is done with the port for now (a copied file or a
  // redirected command has ended): a print program gets the end of its
  // input, so that each copied file is one print job. False when the port
  // failed on the way (the program reported an error).
  virtual bool endPortOutput(int /*port*/) { return true; }
  // A port (1 to 4) opened for a program that sends its data byte by byte
  // through INT 17h; nullptr when it cannot be opened (platform/printer_port.h
  // has the port; by default there is none).
  virtual std::unique_ptr<PrinterPort> openPort(int port);
  // Who keeps the program alive while a port takes nothing (printer_port.h);
  // ports opened from now on wait with it.
  virtual void setWaiter(PortWaiter* /*waiter*/) {}
  // Why the port's last output failed ("" when it did not): what the port is
  // and what went wrong, a print program's last line included.
  virtual std::string portFailure(int /*port*/) const { return {}; }
};

}  // namespace platform
