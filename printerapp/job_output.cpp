/*
 * Ties a job's printer data to the stall watch: the constructor registers the job and hands the
 * watched writes to the sink, and the destructor ends the watch. The sink refers to the writes, so
 * they are declared first and outlive it.
 */
#include "printerapp/job_output.h"

#include "printerapp/device_sink.h"
#include "printerapp/printer_app.h"

namespace printerapp {

JobOutput::JobOutput(pappl_job_t* job, pappl_device_t* device)
    : writes_(printerApp().stalls.watch(papplJobGetPrinter(job), job)),
      sink_(std::make_unique<DeviceSink>(device, *writes_)) {}

JobOutput::~JobOutput() { printerApp().stalls.forget(writes_); }

printer::ByteSink& JobOutput::sink() { return *sink_; }

void reportOutputFailure(pappl_job_t* job, const std::string& what) {
  papplJobSetMessage(job, "%s", what.c_str());
  papplJobSetReasons(
      job, PAPPL_JREASON_ABORTED_BY_SYSTEM,
      static_cast<pappl_jreason_t>(PAPPL_JREASON_DOCUMENT_FORMAT_ERROR | PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR));
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s.", what.c_str());
}

}  // namespace printerapp
