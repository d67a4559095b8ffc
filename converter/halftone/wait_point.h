#pragma once
// Where the threads of a job wait for one another: a spin first (most
// waits between them are short, and a sleep and a wake cost tens of
// microseconds), then asleep until woken. Whatever a ready() reads is
// stored with sequential consistency before wake(), and read so: a waiter
// counts itself in before its last look, so that either it sees the change
// or the waker sees it and wakes it. Waking costs one load while nobody
// sleeps.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace halftone {

class WaitPoint {
 public:
  // Up to `spins` looks, no sleep: whether ready() holds.
  template <typename Ready>
  bool spin(Ready ready, int spins) {
    for (int look = 0; look < spins; ++look) {
      if (ready()) return true;
      // Now and then the core goes to whoever is waited for, should it need one.
      if (look % 256 == 255) {
        std::this_thread::yield();
      } else {
#if defined(__SSE2__)
        _mm_pause();
#endif
      }
    }
    return ready();
  }
  // Returns once ready() holds: up to `spins` looks, then asleep.
  template <typename Ready>
  void wait(Ready ready, int spins) {
    if (spin(ready, spins)) return;
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    {
      std::unique_lock lock(mutex_);
      while (!ready()) woken_.wait(lock);
    }
    sleepers_.fetch_sub(1, std::memory_order_seq_cst);
  }
  // After a change that may make some ready() hold.
  void wake() {
    if (sleepers_.load(std::memory_order_seq_cst) > 0) {
      std::lock_guard lock(mutex_);
      woken_.notify_all();
    }
  }

 private:
  std::atomic<uint32_t> sleepers_{0};
  std::mutex mutex_;
  std::condition_variable woken_;
};

}  // namespace halftone
