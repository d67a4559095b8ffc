#pragma once
// Which thread prints a job. PAPPL 1.3.1 can start one job on two threads
// at once; the scheduling guard (job_scheduling.h) stops that where it can,
// and this is the last line: the first thread to begin a job's run prints
// it, and any other thread that begins the same job is told so and must
// print nothing. A run's own state (the raster pages' state, the device
// sink) belongs to the thread that began it and is never seen by another.
#include <pappl/pappl.h>

namespace printerapp {

// The run of one job on the calling thread, for as long as it lives. Runs
// nest on one thread (a filter that prints through the raster callbacks).
class JobRun {
 public:
  explicit JobRun(pappl_job_t* job);
  ~JobRun();
  JobRun(const JobRun&) = delete;
  JobRun& operator=(const JobRun&) = delete;

  // False when another thread runs the job: this one must not print it.
  bool owned() const { return owned_; }

 private:
  pappl_job_t* const job_;
  bool owned_;
};

// The same without the object, for PAPPL's raster callbacks, where a run
// begins in one callback and ends in another of the same thread.
bool beginJobRun(pappl_job_t* job);
void endJobRun(pappl_job_t* job);
// Whether the calling thread runs the job.
bool runsJob(pappl_job_t* job);

}  // namespace printerapp
