#pragma once
// Printer data going straight to a parallel printer port.
#include <memory>

#include "converter/printer/output_channel.h"
#include "platform/printer_port.h"

namespace printer {

class PortSink final : public ByteSink {
 public:
  explicit PortSink(std::unique_ptr<platform::PrinterPort> port) : port_(std::move(port)) {}
  bool write(const uint8_t* data, size_t n) override { return port_ && port_->write(data, n) == n; }
  bool close() override { return port_ && port_->close(); }

 private:
  std::unique_ptr<platform::PrinterPort> port_;
};

}  // namespace printer
