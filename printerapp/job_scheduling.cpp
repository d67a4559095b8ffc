#include "printerapp/job_scheduling.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace printerapp::scheduling {
namespace {

// A job by its address and number: the address alone may come back for a
// later job once PAPPL has freed an old one.
using JobKey = std::pair<pappl_job_t*, int>;

std::mutex mutex;
std::condition_variable printerFreed;
// Jobs that a thread has taken, from enterJob to leaveJob (and after, for
// a job PAPPL left pending when the server stopped: it is not run again).
std::set<JobKey> taken;
// The job each printer runs now.
std::map<pappl_printer_t*, JobKey> running;
std::atomic<bool> engaged{false};

JobKey keyOf(pappl_job_t* job) { return {job, papplJobGetID(job)}; }

}  // namespace

bool enterJob(pappl_job_t* job) {
  pappl_printer_t* const printer = papplJobGetPrinter(job);
  const JobKey key = keyOf(job);
  std::unique_lock lock(mutex);
  // The PAPPL calls here take only the job's lock, which no one holds while
  // waiting for ours.
  if (taken.count(key) || papplJobGetState(job) != IPP_JSTATE_PENDING) {
    lock.unlock();
    papplLogJob(job, PAPPL_LOGLEVEL_DEBUG, "Not started again: another thread has the job.");
    return false;
  }
  taken.insert(key);
  printerFreed.wait(lock, [&] { return !running.count(printer); });
  // Cancelled (or held) while it waited.
  if (papplJobGetState(job) != IPP_JSTATE_PENDING) {
    taken.erase(key);
    return false;
  }
  running[printer] = key;
  return true;
}

void leaveJob(pappl_job_t* job) {
  pappl_printer_t* const printer = papplJobGetPrinter(job);
  const JobKey key = keyOf(job);
  const bool stillPending = papplJobGetState(job) == IPP_JSTATE_PENDING;
  {
    std::lock_guard lock(mutex);
    running.erase(printer);
    if (!stillPending) taken.erase(key);
  }
  printerFreed.notify_all();
}

bool guardEngaged() { return engaged; }
void setGuardEngaged(bool value) { engaged = value; }

}  // namespace printerapp::scheduling
