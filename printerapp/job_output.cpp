#include "printerapp/job_output.h"

#include "printerapp/printer_app.h"

namespace printerapp {

// Printer data going to the job's device. PAPPL gathers small writes and
// sends them on; every call that may wait for the printer is watched.
class JobOutput::DeviceSink final : public printer::ByteSink {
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

  bool failed() const { return failed_; }

 private:
  pappl_device_t* const device_;
  DeviceWrites& writes_;
  size_t startBytes_ = 0;
  size_t handed_ = 0;
  bool failed_ = false;
};

JobOutput::JobOutput(pappl_job_t* job, pappl_device_t* device)
    : writes_(printerApp().stalls.watch(papplJobGetPrinter(job), job)),
      sink_(std::make_unique<DeviceSink>(device, *writes_)) {}

JobOutput::~JobOutput() { printerApp().stalls.forget(writes_); }

printer::ByteSink& JobOutput::sink() { return *sink_; }

bool JobOutput::failed() const { return sink_->failed(); }

void reportOutputFailure(pappl_job_t* job, const std::string& what) {
  papplJobSetMessage(job, "%s", what.c_str());
  papplJobSetReasons(
      job, PAPPL_JREASON_ABORTED_BY_SYSTEM,
      static_cast<pappl_jreason_t>(PAPPL_JREASON_DOCUMENT_FORMAT_ERROR | PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR));
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s.", what.c_str());
}

}  // namespace printerapp
