#pragma once
// Printer data going to a job's device, for the printing callbacks and the
// document filters.
#include <pappl/pappl.h>

#include <cstddef>
#include <cstdint>

#include "converter/printer/output_channel.h"
#include "printerapp/printer_app.h"

namespace printerapp {

// Printer data going to the job's device. PAPPL gathers small writes and
// sends them on; every call that may wait for the printer is watched.
class DeviceSink final : public printer::ByteSink {
 public:
  DeviceSink(pappl_device_t* device, DeviceWrites& writes) : device_(device), writes_(writes) {
    pappl_devmetrics_t metrics;
    papplDeviceGetMetrics(device_, &metrics);
    startBytes_ = metrics.write_bytes;
  }

  bool write(const uint8_t* data, size_t n) override {
    if (failed_) return false;
    writes_.begin();
    const ssize_t written = papplDeviceWrite(device_, data, n);
    writes_.end();
    if (written < 0 || static_cast<size_t>(written) != n) failed_ = true;
    if (!failed_) handed_ += n;
    return !failed_;
  }

  // The data gathered by PAPPL go out; false when the device did not take
  // every byte handed to it (PAPPL reports a failed flush nowhere else).
  bool close() override {
    writes_.begin();
    papplDeviceFlush(device_);
    writes_.end();
    pappl_devmetrics_t metrics;
    papplDeviceGetMetrics(device_, &metrics);
    if (metrics.write_bytes - startBytes_ != handed_) failed_ = true;
    return !failed_;
  }

  // Some data did not reach the device.
  bool failed() const { return failed_; }

 private:
  pappl_device_t* const device_;
  DeviceWrites& writes_;
  size_t startBytes_ = 0;
  size_t handed_ = 0;
  bool failed_ = false;
};

}  // namespace printerapp
