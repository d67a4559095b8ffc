/*
 * Provides a sink default that opens no port, and a scripted print() that uses up one queued
 * status per call, even when offered no bytes.
 */
#include "platform/pc/printer_port.h"

#include "platform/pc/printer_port_sink.h"

namespace platform {

std::unique_ptr<PrinterPort> PrinterPortSink::openPort(int) { return nullptr; }

PrintAnswer ScriptedPrinterPort::print(const uint8_t* data, size_t n) {
  ++calls;
  uint8_t answer = afterwards;
  if (!statuses.empty()) {
    answer = statuses.front();
    statuses.pop_front();
  }
  if (n == 0) return {0, answer};
  offered += static_cast<char>(data[0]);
  return {1, answer};
}

}  // namespace platform
