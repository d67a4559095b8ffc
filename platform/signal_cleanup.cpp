/*
 * Unlinks one tracked file when a fatal signal arrives, then hands the signal to whatever handled
 * it before. The path sits in a fixed buffer, so the handler needs no allocation, and an atomic
 * flag says whether it counts. The first accepted path installs the handlers; later calls only
 * swap the path, and a release just lowers the flag.
 */
#include "platform/signal_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

char trackedPath[4096];
std::atomic<bool> tracking{false};
bool installed = false;
// Entry i belongs to kSignals[i].
struct sigaction previous[kSignalCount];

void onFatalSignal(int signal, siginfo_t* info, void* context) {
  if (tracking.exchange(false)) unlink(trackedPath);
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] != signal) continue;
    const struct sigaction& before = previous[i];
    if (before.sa_flags & SA_SIGINFO) {
      if (before.sa_sigaction) {
        before.sa_sigaction(signal, info, context);
        return;
      }
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
      before.sa_handler(signal);
      return;
    }
    if (before.sa_handler == SIG_IGN) return;
    // The default action: end as this signal.
    sigaction(signal, &before, nullptr);
    // The signal is blocked while its own handler runs, so this one stays pending and ends the
    // program when the handler returns.
    raise(signal);
    return;
  }
}

}  // namespace

void removeFileOnFatalSignal(const std::string& hostPath) {
  if (hostPath.size() >= sizeof trackedPath) return;
  // The flag is down during the copy, so a signal in between cannot unlink a half-written path.
  tracking = false;
  std::memcpy(trackedPath, hostPath.c_str(), hostPath.size() + 1);
  tracking = true;
  if (installed) return;
  installed = true;
  for (size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(kSignals[i], &action, &previous[i]);
    // A signal the program was told to ignore (nohup) stays ignored.
    if (!(previous[i].sa_flags & SA_SIGINFO) && previous[i].sa_handler == SIG_IGN)
      sigaction(kSignals[i], &previous[i], nullptr);
  }
}

void releaseFileOnFatalSignal() { tracking = false; }

}  // namespace platform
