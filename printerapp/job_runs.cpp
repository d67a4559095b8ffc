/*
 * Keeps one table, under one mutex, of the thread that runs each job and how deeply its runs are
 * nested. Each successful begin needs one end on the same thread; the last one removes the entry.
 */
#include "printerapp/job_runs.h"

#include <map>
#include <mutex>
#include <thread>

namespace printerapp {
namespace {

struct Run {
  std::thread::id thread;
  int depth = 0;
};

std::mutex runsMutex;
std::map<pappl_job_t*, Run> runs;

}  // namespace

bool beginJobRun(pappl_job_t* job) {
  const auto self = std::this_thread::get_id();
  bool owned;
  {
    std::lock_guard lock(runsMutex);
    // An existing entry is left as it is, so a second thread finds the first one's id here and its
    // start is not counted.
    auto [run, made] = runs.try_emplace(job, Run{self, 0});
    owned = run->second.thread == self;
    if (owned) ++run->second.depth;
  }
  if (!owned)
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR,
                "The job was started a second time while it prints; this start prints nothing.");
  return owned;
}

void endJobRun(pappl_job_t* job) {
  std::lock_guard lock(runsMutex);
  const auto run = runs.find(job);
  if (run == runs.end() || run->second.thread != std::this_thread::get_id()) return;
  if (--run->second.depth == 0) runs.erase(run);
}

bool runsJob(pappl_job_t* job) {
  std::lock_guard lock(runsMutex);
  const auto run = runs.find(job);
  return run != runs.end() && run->second.thread == std::this_thread::get_id();
}

JobRun::JobRun(pappl_job_t* job) : job_(job), owned_(beginJobRun(job)) {}

JobRun::~JobRun() {
  if (owned_) endJobRun(job_);
}

}  // namespace printerapp
