#pragma once
// The stand-in PC made from the host: its clock, the drives of
// KORVO_DRIVES, the terminal (or pipes) as console, the printer ports of
// KORVO_LPTn, and the machine that bundles them for a program.
#include <memory>

#include "platform/dos/command_interpreter.h"
#include "platform/dos/dos_drives.h"
#include "platform/host/host_console.h"
#include "platform/host/host_printer_ports.h"
#include "platform/host/host_programs.h"
#include "platform/host/signal_cleanup.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"

namespace platform {

class HostPc {
 public:
  explicit HostPc(bool wantMouse);

  // Whether standard input and standard output are both a terminal that
  // takes cursor and colour sequences (not TERM=dumb): the front end's
  // screen and keys need one.
  static bool hasTerminal();

  Machine& machine() { return machine_; }
  HostConsole& console() { return console_; }

  // Ends the program's use of the terminal: put back exactly as it was.
  void releaseTerminal();
  // Runs what the program left in the keyboard buffer as DOS's next
  // command. Returns the status of that command when it failed, else `status`.
  int handOver(int status);

 private:
  HostClock clock_;
  SignalHalfFiles halfFiles_;
  DosDrives drives_;
  HostConsole console_;
  Machine machine_;
  HostPrinterPorts printerPorts_{machine_};
  HostPrograms programs_;
};

}  // namespace platform
