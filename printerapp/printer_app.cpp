/*
 * Keeps the server's one PrinterApp pointer and flags printers whose device writes hang. A job
 * registers with StallWatch::watch, brackets its writes with begin and end on the DeviceWrites it
 * gets, and calls forget when done. The watch's thread checks the registered writes once a second;
 * check raises the offline flag and end clears it. Each DeviceWrites guards its state with its own
 * mutex, apart from the one that guards the watch's list.
 */
#include "printerapp/printer_app.h"

#include <algorithm>
#include <cassert>

namespace printerapp {
namespace {
PrinterApp* theApp = nullptr;
}

// setPrinterApp must have been called first: the assert catches a missing call only in builds
// without NDEBUG.
PrinterApp& printerApp() {
  assert(theApp);
  return *theApp;
}

void setPrinterApp(PrinterApp* app) { theApp = app; }

void DeviceWrites::begin() {
  std::lock_guard lock(mutex_);
  started_ = std::chrono::steady_clock::now();
  writing_ = true;
}

// The PAPPL calls are made under the lock, so that a flag and its removal
// cannot cross; neither the job thread that writes nor the watch's thread
// holds a PAPPL lock meanwhile.
void DeviceWrites::end() {
  std::lock_guard lock(mutex_);
  writing_ = false;
  if (!stalled_) return;
  stalled_ = false;
  papplPrinterSetReasons(printer_, PAPPL_PREASON_NONE, PAPPL_PREASON_OFFLINE);
  papplJobSetMessage(job_, "The printer takes data again");
}

bool DeviceWrites::check(std::chrono::steady_clock::duration limit) {
  std::lock_guard lock(mutex_);
  // With no write under way stalled_ is false, since end clears it. During a stall already flagged
  // this returns true at once, so the message is set and logged once per stall, not every second.
  if (!writing_ || stalled_) return stalled_;
  const auto waited = std::chrono::steady_clock::now() - started_;
  if (waited < limit) return false;
  stalled_ = true;
  const auto seconds = static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(waited).count());
  papplPrinterSetReasons(printer_, PAPPL_PREASON_OFFLINE, PAPPL_PREASON_NONE);
  papplJobSetMessage(job_, "The printer has taken no data for %lld seconds", seconds);
  papplLogJob(job_, PAPPL_LOGLEVEL_WARN, "The printer has taken no data for %lld seconds.", seconds);
  return true;
}

// The watch holds a reference too, so an entry stays in the list until forget is called with the
// same pointer.
std::shared_ptr<DeviceWrites> StallWatch::watch(pappl_printer_t* printer, pappl_job_t* job) {
  auto writes = std::make_shared<DeviceWrites>(printer, job);
  std::lock_guard lock(mutex_);
  active_.push_back(writes);
  return writes;
}

void StallWatch::forget(const std::shared_ptr<DeviceWrites>& writes) {
  std::lock_guard lock(mutex_);
  active_.erase(std::remove(active_.begin(), active_.end(), writes), active_.end());
}

StallWatch::~StallWatch() {
  {
    // The flag is set under the mutex, so the thread cannot test it, miss the change and then
    // sleep through the notification.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// Call this at most once: assigning to a thread that is still joinable ends the program.
void StallWatch::start(std::chrono::steady_clock::duration limit) {
  thread_ = std::thread([this, limit] {
    std::unique_lock lock(mutex_);
    while (!stop_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; })) {
      // check locks the same mutex, which is not recursive, so the lock is released around the
      // call.
      lock.unlock();
      check(limit);
      lock.lock();
    }
  });
}

void StallWatch::check(std::chrono::steady_clock::duration limit) {
  std::vector<std::shared_ptr<DeviceWrites>> active;
  {
    std::lock_guard lock(mutex_);
    active = active_;
  }
  // PAPPL's own locks are taken outside ours.
  for (const auto& writes : active) writes->check(limit);
}

}  // namespace printerapp
