#pragma once
// The one way the command interpreter moves bytes: from a file to a target
// (a file, a printer port, the console or NUL), for COPY and for the
// output of a redirected command. The DOS device names it writes to are
// here too.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/dos_file.h"
#include "platform/pc/printer_port_sink.h"

namespace platform {

// The devices a name stands for in any folder and with any extension
// ("NUL", "C:\NUL.TXT", "LPT1:"): NUL, CON, and PRN or LPT1 to LPT4.
struct DosDevice {
  enum Kind { kNone, kNul, kCon, kPrinter } kind = kNone;
  int port = 0;  // 1 to 4 for a printer
};
DosDevice dosDeviceOf(std::string_view name);

// What DOS says when a printer port does not take what it is sent.
std::string writeFaultText(int port);

// Where bytes go.
class ByteTarget {
 public:
  virtual ~ByteTarget() = default;
  // False when the target did not take all of them.
  virtual bool put(std::string_view bytes) = 0;
  // The writer is done: a file is closed, a port's print job ends, the
  // console shows the last part of a line. False when that failed.
  virtual bool end() { return true; }
};

// A DOS file; end() closes it.
std::unique_ptr<ByteTarget> fileTarget(std::unique_ptr<File> file);
// A printer port (1 to 4) of the machine's port service (none: nothing is taken).
std::unique_ptr<ByteTarget> portTarget(PrinterPortSink* ports, int port);
// The console: the bytes shown line by line (CR dropped, lines broken at
// 1024 characters).
std::unique_ptr<ByteTarget> consoleTarget(std::function<void(std::string_view)> showLine);
// NUL: everything taken, nothing kept.
std::unique_ptr<ByteTarget> nulTarget();

enum class PumpOutcome {
  kCopied,       // the whole file reached the target
  kReadFailed,   // the file could not be read to its end
  kWriteFailed,  // the target did not take all of it
};
// Copies the file from where it stands to its end into the target (end()
// is the caller's).
PumpOutcome pump(File& source, ByteTarget& target);

}  // namespace platform
