/*
 * Reads rows ahead on a second thread into a ring of line slots, from which the job copies them in
 * the same order. The thread gets its row numbers from nextRow_, and a negative one ends it.
 * filled_ and taken_ only grow: their difference is the number of rows waiting, and each modulo
 * the ring size gives a slot. The mutex covers counters and flags but not the file read or the
 * copy, so a slot belongs to one side until its counter moves.
 */
#include "converter/tiff/row_prefetcher.h"

#include <algorithm>
#include <cstring>

#include "converter/tiff/tiff_reader.h"

namespace tiff {

RowPrefetcher::RowPrefetcher(platform::File& image, int32_t firstStripOffset, int16_t sourceWidth,
                             std::function<int32_t()> nextRow, int depth)
    : image_(image),
      firstStripOffset_(firstStripOffset),
      sourceWidth_(sourceWidth),
      nextRow_(std::move(nextRow)),
      slots_(static_cast<size_t>(std::max(depth, 1))) {
  const size_t lineBytes = sourceWidth > 0 ? static_cast<size_t>(sourceWidth) * 4 : 0;
  for (auto& slot : slots_) slot.data.resize(lineBytes);
  // Started last, since the thread writes into the slots at once and they must have their size by
  // then.
  thread_ = std::thread([this] { readAhead(); });
}

RowPrefetcher::~RowPrefetcher() { stop(); }

void RowPrefetcher::stop() {
  {
    // Setting the flag under the lock keeps a waiter from missing it between its check and its
    // sleep. A repeated stop is harmless, as the thread is then no longer joinable.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void RowPrefetcher::readAhead() {
  for (;;) {
    const int32_t row = nextRow_();
    Slot* slot = nullptr;
    {
      std::unique_lock lock(mutex_);
      if (row < 0) {
        finished_ = true;
        lock.unlock();
        changed_.notify_all();
        return;
      }
      // A full ring waits until half of it is free again, so the two
      // threads wake each other once per half ring, not once per row.
      if (filled_ - taken_ == slots_.size()) {
        readerWaiting_ = true;
        changed_.wait(lock, [&] { return stopping_ || filled_ - taken_ <= slots_.size() / 2; });
        readerWaiting_ = false;
      }
      if (stopping_) return;
      slot = &slots_[filled_ % slots_.size()];
    }
    // The slot is not yet counted in filled_, so the job cannot see it half written.
    slot->row = row;
    slot->bytes = tiff::readSourceLine(image_, firstStripOffset_, sourceWidth_, row, slot->data.data());
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      ++filled_;
      wake = jobWaiting_;
    }
    if (wake) changed_.notify_all();
  }
}

int32_t RowPrefetcher::readSourceLine(int32_t row, uint8_t* buffer) {
  Slot* slot = nullptr;
  {
    std::unique_lock lock(mutex_);
    if (!(filled_ > taken_ || finished_ || stopping_)) {
      jobWaiting_ = true;
      changed_.wait(lock, [&] { return filled_ > taken_ || finished_ || stopping_; });
      jobWaiting_ = false;
    }
    if (filled_ > taken_) slot = &slots_[taken_ % slots_.size()];
  }
  // taken_ moves only after the copy; moving it earlier would let the thread overwrite the slot.
  // Only one thread may call this at a time.
  if (slot && slot->row == row) {
    std::memcpy(buffer, slot->data.data(), static_cast<size_t>(slot->bytes));
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      ++taken_;
      wake = readerWaiting_ && filled_ - taken_ <= slots_.size() / 2;
    }
    if (wake) changed_.notify_all();
    return slot->bytes;
  }
  // Asked for a row out of the expected order: read it directly, with the
  // thread stopped so the file has one user.
  stop();
  return tiff::readSourceLine(image_, firstStripOffset_, sourceWidth_, row, buffer);
}

}  // namespace tiff
