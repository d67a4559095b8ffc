/*
 * Registers up to four files and four child processes that must not outlive the program, and
 * installs one handler for the ending and crash signals. The handler either notes the first ending
 * signal for the program to poll, or kills the registered processes, unlinks the files and passes
 * the signal on to the earlier handler or the default. Normal code and the handler share static
 * slots and atomics, so the handler needs no allocation or lock.
 */
#include "platform/host/signal_cleanup.h"

#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/pc/program_exit.h"

namespace platform {
namespace {

constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything the handler touches: fixed-size, set up before it is used.
struct TrackedFile {
  // Set last when a slot is filled, so the handler never reads a half-written path.
  std::atomic<bool> used{false};
  char path[4096];
  dev_t device = 0;
  ino_t inode = 0;
};
constexpr int kSlots = 4;
TrackedFile trackedFiles[kSlots];
// 0 marks a free slot.
std::atomic<pid_t> trackedPrograms[kSlots];

std::atomic<int> noted{0};
std::atomic<bool> inOrder{false};
bool installed = false;
struct sigaction previous[NSIG];

bool isEnding(int signal) {
  for (int s : kEndingSignals)
    if (s == signal) return true;
  return false;
}

// Async-signal-safe: only lstat, unlink and kill.
void cleanUp() {
  // The exchange takes each pid once, even if a second signal interrupts this loop. The check for
  // p > 0 matters because kill() with 0 or a negative number addresses whole process groups.
  for (auto& pid : trackedPrograms)
    if (const pid_t p = pid.exchange(0); p > 0) ::kill(p, SIGTERM);
  for (auto& file : trackedFiles) {
    if (!file.used.exchange(false)) continue;
    struct stat st {};
    if (::lstat(file.path, &st) == 0 && st.st_dev == file.device && st.st_ino == file.inode) ::unlink(file.path);
  }
}

void onSignal(int signal, siginfo_t* info, void* context) {
  if (isEnding(signal) && inOrder.load()) {
    int none = 0;
    // With SIGTERM (15) first, noted goes from 0 to 15 and the handler returns. A SIGINT after it
    // finds 15, the exchange fails, and the immediate way out below runs.
    if (noted.compare_exchange_strong(none, signal)) return;  // the first: the program ends in order
  }
  const int savedErrno = errno;
  cleanUp();
  const struct sigaction& before = previous[signal];
  // This flag tells which of the two handler fields is valid.
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction) {
      before.sa_sigaction(signal, info, context);
      errno = savedErrno;
      return;
    }
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal);
    errno = savedErrno;
    return;
  }
  // The default action: end as this signal. A fault happens again when the
  // handler returns; a signal that was sent is sent again.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  // The signal is blocked while its handler runs, so raise() only leaves it pending and the
  // unblocking delivers it.
  if (isEnding(signal) || info == nullptr || info->si_code <= 0) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::raise(signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  }
  errno = savedErrno;
}

void installOnce() {
  if (installed) return;
  installed = true;
  sigset_t all;
  // Keeps the handler from running on this thread before previous[] holds the action it passes on
  // to.
  sigfillset(&all);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &all, &before);
  auto install = [](int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    // A signal the program was told to ignore (nohup) stays ignored.
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, &previous[signal]);
  };
  for (int s : kEndingSignals) install(s);
  for (int s : kCrashSignals) install(s);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

EndingSignalsInOrder::EndingSignalsInOrder() {
  installOnce();
  // Cleared before the scope opens, since a leftover number would make the first signal count as
  // the second.
  noted = 0;
  inOrder = true;
}

EndingSignalsInOrder::~EndingSignalsInOrder() {
  // Closed first: a signal arriving between these lines ends the program instead of being noted
  // and then wiped.
  inOrder = false;
  noted = 0;
}

int endingSignal() { return noted.load(std::memory_order_relaxed); }

// Does not run cleanUp(), so registered files and programs are left as they are.
void endBySignal(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  // A signal whose default is to do nothing cannot end the program.
  ::_exit(status::ofSignal(signal));
}

std::string signalName(int signal) {
  const char* abbreviation = ::sigabbrev_np(signal);
  return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

int removeFileOnFatalSignal(const std::string& hostPath) {
  struct stat st {};
  // The longest path that fits is 4095 bytes plus the terminator. The file must already exist,
  // because its device and inode are recorded here.
  if (hostPath.size() >= sizeof trackedFiles[0].path || ::lstat(hostPath.c_str(), &st) != 0) return -1;
  installOnce();
  for (int slot = 0; slot < kSlots; ++slot) {
    TrackedFile& file = trackedFiles[slot];
    if (file.used.load()) continue;
    std::memcpy(file.path, hostPath.c_str(), hostPath.size() + 1);
    file.device = st.st_dev;
    file.inode = st.st_ino;
    file.used = true;
    return slot;
  }
  return -1;
}

void forgetFileOnFatalSignal(int slot) {
  // Accepts the -1 of a failed registration and does nothing.
  if (slot >= 0 && slot < kSlots) trackedFiles[slot].used = false;
}

int endProgramOnFatalSignal(pid_t pid) {
  installOnce();
  for (int slot = 0; slot < kSlots; ++slot) {
    // Reset for each slot, because a failed exchange overwrites it with the pid found there.
    pid_t none = 0;
    if (trackedPrograms[slot].compare_exchange_strong(none, pid)) return slot;
  }
  return -1;
}

void forgetProgramOnFatalSignal(int slot) {
  // A pid kept after its process is reaped may be reused, and the handler would then signal a
  // stranger.
  if (slot >= 0 && slot < kSlots) trackedPrograms[slot] = 0;
}

}  // namespace platform
