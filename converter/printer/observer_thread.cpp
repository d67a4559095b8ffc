#include "converter/printer/observer_thread.h"

#include <algorithm>

namespace printer {

ObserverThread::ObserverThread(RasterRowObserver& observer, size_t queuedRows)
    : observer_(observer), slots_(std::max<size_t>(queuedRows, 1)), thread_([this] { run(); }) {}

ObserverThread::~ObserverThread() { finish(); }

void ObserverThread::rowSent(const std::array<std::span<const uint8_t>, halftone::kInkCount>& planes,
                             int32_t repetitions) {
  std::unique_lock lock(mutex_);
  if (count_ == slots_.size()) {
    producerWaiting_ = true;
    changed_.wait(lock, [this] { return count_ < slots_.size() || closing_; });
    producerWaiting_ = false;
  }
  if (closing_) return;
  // The slot past the last taken one is the producer's alone: the copy is
  // made outside the lock.
  Slot& slot = slots_[(head_ + count_) % slots_.size()];
  lock.unlock();
  for (size_t ink = 0; ink < planes.size(); ++ink) slot.planes[ink].assign(planes[ink].begin(), planes[ink].end());
  slot.repetitions = repetitions;
  lock.lock();
  ++count_;
  // The thread is woken for half a ring of rows at a time: a wake-up costs
  // more than a row.
  const bool wake = consumerWaiting_ && 2 * count_ >= slots_.size();
  lock.unlock();
  if (wake) changed_.notify_all();
}

void ObserverThread::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (2 * count_ < slots_.size() && !closing_) {
      consumerWaiting_ = true;
      changed_.wait(lock, [this] { return 2 * count_ >= slots_.size() || closing_; });
      consumerWaiting_ = false;
    }
    if (count_ == 0) return;  // closing, and every row is seen
    // The observer works outside the lock; the slot stays taken meanwhile.
    const Slot& slot = slots_[head_];
    lock.unlock();
    observer_.rowSent({slot.planes[0], slot.planes[1], slot.planes[2], slot.planes[3]}, slot.repetitions);
    lock.lock();
    head_ = (head_ + 1) % slots_.size();
    --count_;
    if (producerWaiting_) {
      lock.unlock();
      changed_.notify_all();
      lock.lock();
    }
  }
}

void ObserverThread::finish() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace printer
