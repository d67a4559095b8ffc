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

namespace printerapp::scheduling {

// Called first on a job thread: true when this thread is to run the job.
bool enterJob(pappl_job_t* job);
// Called when that thread has run the job (PAPPL has finished it).
void leaveJob(pappl_job_t* job);

// Whether PAPPL's job threads pass through enterJob (see pappl_hooks.cpp);
// false on a PAPPL that does not let the program stand in front of them.
bool guardEngaged();
void setGuardEngaged(bool engaged);

}  // namespace printerapp::scheduling
