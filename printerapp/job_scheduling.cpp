#include "printerapp/job_scheduling.h"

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

}  // namespace

std::optional<Entry> enterJob(pappl_job_t* job) {
  pappl_printer_t* const printer = papplJobGetPrinter(job);
  const JobKey key = {job, papplJobGetID(job)};
  std::unique_lock lock(mutex);
  // The PAPPL calls here take only the job's lock, which no one holds while
  // waiting for ours.
  if (taken.count(key) || papplJobGetState(job) != IPP_JSTATE_PENDING) {
    lock.unlock();
    papplLogJob(job, PAPPL_LOGLEVEL_DEBUG, "Not started again: another thread has the job.");
    return std::nullopt;
  }
  taken.insert(key);
  printerFreed.wait(lock, [&] { return !running.count(printer); });
  // Cancelled (or held) while it waited.
  if (papplJobGetState(job) != IPP_JSTATE_PENDING) {
    taken.erase(key);
    return std::nullopt;
  }
  running[printer] = key;
  return Entry{printer, job, key.second};
}

void leaveJob(const Entry& entry, bool leftPending) {
  {
    std::lock_guard lock(mutex);
    running.erase(entry.printer);
    if (!leftPending) taken.erase({entry.job, entry.id});
  }
  printerFreed.notify_all();
}

}  // namespace printerapp::scheduling
