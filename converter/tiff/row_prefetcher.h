#pragma once
// Reading the source rows of a job ahead of the dithering, on a thread of
// its own, so that the file's reads overlap with the work on earlier rows.
// Each row is still read with one seek and one read; a row delivers exactly
// the bytes a direct read would have delivered (a short read leaves the
// rest of the caller's buffer as it was).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dos_files.h"

namespace tiff {

class RowPrefetcher {
 public:
  // nextRow yields the rows the job will ask for, in order, and -1 after
  // the last. It runs on the reading thread.
  RowPrefetcher(platform::File& image, int32_t firstStripOffset, int16_t sourceWidth,
                std::function<int32_t()> nextRow, int depth = 16);
  ~RowPrefetcher();
  RowPrefetcher(const RowPrefetcher&) = delete;
  RowPrefetcher& operator=(const RowPrefetcher&) = delete;

  // Row `row` into buffer (sourceWidth x 4 bytes). The rows must be asked
  // for in the order nextRow gives them. Returns the bytes delivered.
  int32_t readSourceLine(int32_t row, uint8_t* buffer);
  // Stops the reading thread; the file is free for others afterwards.
  void stop();

 private:
  struct Slot {
    int32_t row = -1;
    int32_t bytes = 0;
    std::vector<uint8_t> data;
  };
  void readAhead();

  platform::File& image_;
  const int32_t firstStripOffset_;
  const int16_t sourceWidth_;
  std::function<int32_t()> nextRow_;
  std::vector<Slot> slots_;
  size_t filled_ = 0;    // slots written by the thread (counts on, modulo the ring)
  size_t taken_ = 0;     // slots read by the job
  bool finished_ = false;  // the thread has no more rows
  bool stopping_ = false;
  bool readerWaiting_ = false;  // the thread waits for free slots
  bool jobWaiting_ = false;     // the job waits for a row
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
};

}  // namespace tiff
