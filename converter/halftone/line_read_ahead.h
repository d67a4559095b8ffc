#pragma once
// Reading a job's source rows on a thread of their own, ahead of the
// dithering, straight into line buffers the job hands over. The two
// threads wake each other once per half queue, not once per row.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "converter/halftone/line_source.h"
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
  size_t outstanding() const { return submitted_ - collected_; }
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
  size_t submitted_ = 0, done_ = 0, collected_ = 0;
  bool workerSleeping_ = false, jobWaiting_ = false, stopping_ = false, stopped_ = false;
  std::exception_ptr failure_;  // of the read after the last one done
  std::mutex mutex_;
  std::condition_variable workerWake_, jobWake_;
  std::thread thread_;
};

}  // namespace halftone
