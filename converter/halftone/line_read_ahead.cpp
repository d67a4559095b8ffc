/*
 * Reads queued source rows on a worker thread and hands them back in order. submit, run and
 * collect move submitted_, done_ and collected_ forward through a ring of kDepth requests, under
 * one mutex, with collected_ <= done_ <= submitted_.
 */
#include "converter/halftone/line_read_ahead.h"

#include <cassert>

namespace halftone {

LineReadAhead::LineReadAhead(LineSource& source, size_t rowBytes, const StartThread& startThread)
    : source_(source), rowBytes_(rowBytes) {
  thread_ = startThread([this] { run(); });
}

LineReadAhead::~LineReadAhead() { stop(); }

void LineReadAhead::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workerWake_.notify_all();
  // Joined with the mutex free, since the worker needs it to finish; stopped_ follows the join, so
  // submit never reads beside the worker.
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  stopped_ = true;
}

void LineReadAhead::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (done_ == submitted_ && !stopping_) {
      workerSleeping_ = true;
      workerWake_.wait(lock);
      workerSleeping_ = false;
    }
    // Requests still queued at a stop are read first: with 5 submitted and 3 done, two more reads
    // follow.
    if (done_ == submitted_ || failure_) return;  // stopping, nothing left; or a read failed
    Request& request = requests_[done_ % kDepth];
    lock.unlock();
    try {
      request.bytes = source_.readRow(request.row, request.buffer, rowBytes_);
      lock.lock();
      ++done_;
    } catch (...) {
      lock.lock();
      // done_ stays put, so the failure belongs to this read and earlier rows are still delivered.
      failure_ = std::current_exception();
    }
    if (jobWaiting_) jobWake_.notify_one();
  }
}

void LineReadAhead::submit(int32_t row, uint8_t* buffer) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    assert(submitted_ - collected_ < kDepth);
    Request& request = requests_[submitted_ % kDepth];
    request.row = row;
    request.buffer = buffer;
    request.bytes = 0;
    ++submitted_;
    if (stopped_) {
      // No thread any more: read here.
      request.bytes = source_.readRow(row, buffer, rowBytes_);
      ++done_;
      return;
    }
    wake = workerSleeping_ && submitted_ - done_ >= kDepth / 2;
  }
  if (wake) workerWake_.notify_one();
}

size_t LineReadAhead::collect() {
  std::unique_lock lock(mutex_);
  if (collected_ == submitted_) return 0;
  if (done_ == collected_ && !failure_) {
    // The worker may be asleep with fewer than 4 requests queued, for which submit does not wake
    // it; without this both threads would wait forever.
    if (workerSleeping_) workerWake_.notify_one();
    jobWaiting_ = true;
    jobWake_.wait(lock, [&] { return done_ > collected_ || failure_; });
    jobWaiting_ = false;
  }
  if (done_ == collected_) std::rethrow_exception(failure_);
  return requests_[collected_++ % kDepth].bytes;
}

}  // namespace halftone
