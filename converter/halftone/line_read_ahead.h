#pragma once
// Reading a job's source rows on a thread of their own, ahead of the
// dithering, straight into line buffers the job hands over. The job and
// the reading thread pass the reads through a ring, each side waiting for
// the other at a WaitPoint (a short spin, then asleep).
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <thread>

#include "converter/halftone/line_source.h"
#include "converter/halftone/wait_point.h"
#include "converter/halftone/worker_thread.h"

namespace halftone {

class LineReadAhead {
 public:
  static constexpr size_t kDepth = 8;  // reads that can be outstanding

  // Throws std::system_error when the thread cannot be started.
  LineReadAhead(LineSource& source, size_t rowBytes, const StartThread& startThread = plainThread);
  ~LineReadAhead();
  LineReadAhead(const LineReadAhead&) = delete;
  LineReadAhead& operator=(const LineReadAhead&) = delete;

  // Queues the read of `row` (rowBytes) into buffer, which the caller
  // leaves alone until it has collected that read. At most kDepth reads may
  // be outstanding; rows are queued in increasing order.
  void submit(int32_t row, uint8_t* buffer);
  // Waits for the oldest outstanding read; returns the bytes it delivered
  // (the rest of its buffer is as it was). What a read threw is thrown
  // here, and the reads after it are not made.
  size_t collect();
  size_t outstanding() const { return submitted_.load(std::memory_order_relaxed) - collected_; }
  // Ends the thread after the read in progress; the source is free then.
  // Later submissions are read at once on the caller's thread.
  void stop();

 private:
  struct Request {
    int32_t row = 0;
    uint8_t* buffer = nullptr;
    size_t bytes = 0;
  };
  void run();

  LineSource& source_;
  const size_t rowBytes_;
  std::array<Request, kDepth> requests_{};
  // Requests by number mod kDepth: submitted and collected by the caller,
  // done by the reading thread (or by the caller once it has stopped).
  alignas(64) std::atomic<size_t> submitted_{0};
  alignas(64) std::atomic<size_t> done_{0};
  alignas(64) size_t collected_ = 0;
  std::atomic<bool> stopping_{false}, failed_{false};
  bool stopped_ = false;        // the thread is gone (the caller's)
  std::exception_ptr failure_;  // of the read after the last one done, before failed_
  WaitPoint readerWait_, callerWait_;
  std::thread thread_;
};

}  // namespace halftone
