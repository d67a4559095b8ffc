#pragma once
// The signals that end a program, and what must not outlive it.
//
// Ending signals (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
// SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF): while a program
// holds an EndingSignalsInOrder, the first one is only noted. Every wait of
// the program notices it (endingSignal()), ends its job in order (a print
// program ended, half files removed, the log told, the terminal put back)
// and then ends by the same signal (endBySignal), so the exit status stays
// 128 + n. A second ending signal, a crash (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) or an ending signal outside that scope ends the program
// at once: the files and programs registered below are removed and ended
// from the handler, then the signal goes on to the handler that was there
// before (the terminal's, which puts the terminal back) or to its default.
// A signal the program was told to ignore (nohup) stays ignored.
#include <sys/types.h>

#include <string>

#include "platform/dos/dos_drives.h"

namespace platform {

// Notes the ending signals while it lives instead of ending at once. One at
// a time; each starts and ends with none noted (read endingSignal() before
// it ends).
class EndingSignalsInOrder {
 public:
  EndingSignalsInOrder();
  ~EndingSignalsInOrder();
  EndingSignalsInOrder(const EndingSignalsInOrder&) = delete;
  EndingSignalsInOrder& operator=(const EndingSignalsInOrder&) = delete;
};

// The ending signal noted so far in this scope, 0 when none. Cheap: one
// atomic load.
int endingSignal();
// Ends the process by the signal's default action (after putting back what
// handled it); does not return.
[[noreturn]] void endBySignal(int signal);
// "SIGTERM", "SIGPIPE", ...
std::string signalName(int signal);

// A file of this run (a half-written job) that a signal ending the program
// removes, if the host path still names that very file. Returns a slot for
// forgetFile; -1 when no slot is free.
int removeFileOnFatalSignal(const std::string& hostPath);
void forgetFileOnFatalSignal(int slot);
// The drives' half files kept by the two calls above.
class SignalHalfFiles final : public HalfFileRegistry {
 public:
  int remember(const std::string& hostPath) override { return removeFileOnFatalSignal(hostPath); }
  void forget(int slot) override { forgetFileOnFatalSignal(slot); }
};
// A print program that a signal ending the program ends first (SIGTERM), so
// that it never takes part of a job for a whole one.
int endProgramOnFatalSignal(pid_t pid);
void forgetProgramOnFatalSignal(int slot);

}  // namespace platform
