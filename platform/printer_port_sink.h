#pragma once
// Where bytes for a parallel printer port go when DOS copies a file to
// LPTn: (the port service behind INT 17h). The machine holds one sink for
// all ports, or none.
#include <string_view>

namespace platform {

class PrinterPortSink {
 public:
  virtual ~PrinterPortSink() = default;
  // Sends the bytes to port 1 to 4 (LPT1 to LPT4); false when the port did
  // not take all of them (missing, off line, write error).
  virtual bool writePort(int port, std::string_view bytes) = 0;
};

}  // namespace platform
