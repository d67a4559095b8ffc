#pragma once
// Shows the rows sent to another observer on a thread of its own: each row's
// planes are copied into a small ring of slots, so the job's row loop pays
// a copy and the observer's work runs beside it.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "converter/printer/raster_row.h"

namespace printer {

class ObserverThread final : public RasterRowObserver {
 public:
  // The observer is called on the thread, in the order of the rows, until finish.
  explicit ObserverThread(RasterRowObserver& observer, size_t queuedRows = 64);
  ~ObserverThread() override;
  ObserverThread(const ObserverThread&) = delete;
  ObserverThread& operator=(const ObserverThread&) = delete;

  // Queues a copy of the row; waits while every slot is taken.
  void rowSent(const std::array<std::span<const uint8_t>, halftone::kInkCount>& planes,
               int32_t repetitions) override;
  // Waits until the observer has seen every row queued, and ends the thread.
  void finish();

 private:
  struct Slot {
    std::array<std::vector<uint8_t>, halftone::kInkCount> planes;
    int32_t repetitions = 0;
  };
  void run();

  RasterRowObserver& observer_;
  std::vector<Slot> slots_;  // a ring
  size_t head_ = 0, count_ = 0;
  bool closing_ = false;
  bool producerWaiting_ = false, consumerWaiting_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
};

}  // namespace printer
