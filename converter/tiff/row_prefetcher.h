#pragma once
// Reading a job's source rows on a thread of their own, ahead of the
// dithering, straight into line buffers the job hands over. Each row is
// still read with one seek and one read. The two threads wake each other
// once per half queue, not once per row.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/dos_files.h"

namespace tiff {

class RowPrefetcher {
 public:
  static constexpr size_t kDepth = 8;  // reads that can be outstanding

  RowPrefetcher(platform::File& image, int32_t firstStripOffset, int16_t sourceWidth);
  ~RowPrefetcher();
  RowPrefetcher(const RowPrefetcher&) = delete;
  RowPrefetcher& operator=(const RowPrefetcher&) = delete;

  // Queues the read of `row` (sourceWidth x 4 bytes) into buffer, which the
  // caller leaves alone until it has collected that read. At most kDepth
  // reads may be outstanding.
  void submit(int32_t row, uint8_t* buffer);
  // Waits for the oldest outstanding read; returns the bytes it delivered
  // (the rest of its buffer is as it was).
  int32_t collect();
  size_t outstanding() const { return submitted_ - collected_; }
  // Ends the thread after the reads in progress; the file is free then.
  void stop();

 private:
  struct Request {
    int32_t row = 0;
    uint8_t* buffer = nullptr;
    int32_t bytes = 0;
  };
  void run();

  platform::File& image_;
  const int32_t firstStripOffset_;
  const int16_t sourceWidth_;
  std::array<Request, kDepth> requests_{};
  size_t submitted_ = 0, done_ = 0, collected_ = 0;
  bool workerSleeping_ = false, jobWaiting_ = false, stopping_ = false, stopped_ = false;
  std::mutex mutex_;
  std::condition_variable workerWake_, jobWake_;
  std::thread thread_;
};

}  // namespace tiff
