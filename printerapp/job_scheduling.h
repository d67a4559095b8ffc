#pragma once
// One job at a time on each printer, each job once. PAPPL 1.3.1 decides
// which job to start without holding the printer's lock and makes the job
// "processing" only later, on the job's own thread; two decisions close
// together (two submissions, or a submission and the end of the last job)
// start the same job on two threads, or the next job while the last one
// still closes the device. Every job thread PAPPL starts passes through
// here first (pappl_hooks.cpp puts it in front of PAPPL's job thread): a
// job that another thread has, or that is no longer pending, is left
// alone, and a thread waits until the printer's previous job has ended
// before it runs its own.
#include <pappl/pappl.h>

#include <optional>

namespace printerapp::scheduling {

// What a job thread holds from enterJob to leaveJob: the job's printer and
// the job by its address and number.
struct Entry {
  pappl_printer_t* printer;
  pappl_job_t* job;
  int id;
};

// Called first on a job thread: the entry when this thread is to run the job.
std::optional<Entry> enterJob(pappl_job_t* job);
// Called when that thread has run the job. PAPPL may have freed the job by
// then (and its printer, deleted while it printed), so only the entry is
// used; `leftPending`: the server stopped and PAPPL left the job pending,
// which is then not run again by this process.
void leaveJob(const Entry& entry, bool leftPending);

}  // namespace printerapp::scheduling
