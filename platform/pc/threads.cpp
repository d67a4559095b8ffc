/*
 * Blocks signals in the calling thread just long enough for a new thread to inherit the mask, and
 * counts cores from the affinity mask, with the hardware count as fallback.
 */
#include "platform/pc/threads.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

namespace platform {

std::thread startWorkerThread(std::function<void()> body) {
  sigset_t blocked, before;
  sigfillset(&blocked);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&blocked, fault);
  // The new thread inherits the mask of the thread that makes it.
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  // Its destructor puts the caller's mask back on both ways out, also when the std::thread
  // constructor throws.
  struct Restore {
    sigset_t* mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, mask, nullptr); }
  } restore{&before};
  return std::thread(std::move(body));
}

int usableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
    const int count = CPU_COUNT(&cores);
    if (count > 0) return count;
  }
  const unsigned known = std::thread::hardware_concurrency();
  return known > 0 ? static_cast<int>(known) : 1;
}

}  // namespace platform
