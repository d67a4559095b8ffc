#pragma once
// The device side of one job run: a filter's printer data go to the job's
// device through sink(), gathered by PAPPL's device buffer, and every call
// that may wait for the printer is watched for stalls (the printer shows
// "offline" meanwhile). One per job run, made and used on the job's thread
// (after its JobRun, see job_runs.h), destroyed before the filter returns.
#include <pappl/pappl.h>

#include <memory>
#include <string>

#include "converter/printer/output_channel.h"

namespace printerapp {

class DeviceSink;
class DeviceWrites;

class JobOutput {
 public:
  JobOutput(pappl_job_t* job, pappl_device_t* device);
  ~JobOutput();
  JobOutput(const JobOutput&) = delete;
  JobOutput& operator=(const JobOutput&) = delete;

  // The sink of the printer data; its close() sends what PAPPL gathered
  // and may be called after each page.
  printer::ByteSink& sink();

 private:
  std::shared_ptr<DeviceWrites> writes_;
  std::unique_ptr<DeviceSink> sink_;
};

// Ends a job whose printer did not take its data: the job's message says
// so (`what`, e.g. "The printer did not take the data of page 2") with the
// reason aborted-by-system, never a document error, and the log has it.
void reportOutputFailure(pappl_job_t* job, const std::string& what);

}  // namespace printerapp
