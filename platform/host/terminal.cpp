#include "platform/host/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace platform {
namespace {

// Everything the signal handlers touch. Filled before the handlers are
// installed and not changed while they are, except the flags.
struct HeldTerminal {
  volatile sig_atomic_t active = 0;   // a session holds the terminal
  volatile sig_atomic_t entered = 0;  // the terminal is in the program's modes now
  volatile sig_atomic_t redraw = 0;   // resized or continued since the last look
  int inputFd = -1, outputFd = -1;
  bool rawInput = false, screen = false;
  termios original{}, raw{};
  char enter[96] = {};
  size_t enterLength = 0;
  char leave[128] = {};
  size_t leaveLength = 0;
};
HeldTerminal held;

// Signals whose default ends the process: handled only while nobody else
// handles or ignores them.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
// Crashes: always handled, then passed on to the handler before ours.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kJobSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

struct sigaction previousAction[NSIG];
bool installed[NSIG];

bool writeRaw(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n > 0) {
      data += n;
      length -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone left the file non-blocking: wait a little for room.
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The process may draw and set modes: it is in the terminal's foreground
// process group (or the terminal is not its controlling one).
bool inForeground() {
  const int fd = held.rawInput ? held.inputFd : held.outputFd;
  const pid_t group = ::tcgetpgrp(fd);
  return group == -1 || group == ::getpgrp();
}

// Async-signal-safe.
void leaveTerminal() {
  if (!held.active || !held.entered) return;
  held.entered = 0;
  if (held.screen) writeRaw(held.outputFd, held.leave, held.leaveLength);
  if (held.rawInput) ::tcsetattr(held.inputFd, TCSANOW, &held.original);
}

// Async-signal-safe. Also when already entered: after a SIGSTOP the shell
// may have changed the modes behind the program's back.
void enterTerminal() {
  if (!held.active) return;
  if (held.rawInput) ::tcsetattr(held.inputFd, TCSANOW, &held.raw);
  if (held.screen) writeRaw(held.outputFd, held.enter, held.enterLength);
  held.entered = 1;
}

void setAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

void onEndingSignal(int signal) {
  const int savedErrno = errno;
  leaveTerminal();
  setAction(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::raise(signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);  // the signal ends the process here
  errno = savedErrno;
}

void onCrash(int signal, siginfo_t* info, void*) {
  leaveTerminal();
  struct sigaction before = previousAction[signal];
  if (before.sa_handler == SIG_IGN) before.sa_handler = SIG_DFL;
  ::sigaction(signal, &before, nullptr);
  // A fault happens again when the handler returns; a signal that was sent
  // (kill, abort) is sent again.
  if (info == nullptr || info->si_code <= 0) ::raise(signal);
}

void onStop(int) {
  const int savedErrno = errno;
  leaveTerminal();
  setAction(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);  // stopped here until SIGCONT
  setAction(SIGTSTP, onStop);
  // SIGCONT is blocked during this handler; its handler takes the terminal
  // back. When nothing stopped us (an orphaned process group) do it here.
  sigset_t pending;
  ::sigpending(&pending);
  if (!sigismember(&pending, SIGCONT) && inForeground()) {
    enterTerminal();
    held.redraw = 1;
  }
  errno = savedErrno;
}

void onContinue(int) {
  const int savedErrno = errno;
  if (held.active && inForeground()) {
    enterTerminal();
    held.redraw = 1;
  }
  errno = savedErrno;
}

void onResize(int) { held.redraw = 1; }

void install(int signal, void (*handler)(int), int flags, const sigset_t& mask) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  action.sa_flags = flags;
  ::sigaction(signal, &action, &previousAction[signal]);
  installed[signal] = true;
}

// An alternate stack, so a crash from a stack overflow still restores.
void ensureSignalStack() {
  static char stackMemory[64 * 1024];
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  stack_t ours{};
  ours.ss_sp = stackMemory;
  ours.ss_size = sizeof stackMemory;
  ::sigaltstack(&ours, nullptr);
}

void installHandlers() {
  sigset_t jobMask;
  sigemptyset(&jobMask);
  for (int s : kJobSignals) sigaddset(&jobMask, s);
  sigset_t none;
  sigemptyset(&none);

  for (int s : kEndingSignals) {
    struct sigaction current {};
    ::sigaction(s, nullptr, &current);
    if (current.sa_handler == SIG_DFL && !(current.sa_flags & SA_SIGINFO)) install(s, onEndingSignal, 0, jobMask);
  }
  ensureSignalStack();
  for (int s : kCrashSignals) {
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_mask = jobMask;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigaction(s, &action, &previousAction[s]);
    installed[s] = true;
  }
  // Job control only when the program is not told to ignore it.
  struct sigaction current {};
  ::sigaction(SIGTSTP, nullptr, &current);
  if (current.sa_handler != SIG_IGN) install(SIGTSTP, onStop, SA_RESTART, jobMask);
  install(SIGCONT, onContinue, SA_RESTART, jobMask);
  install(SIGWINCH, onResize, SA_RESTART, none);
}

void uninstallHandlers() {
  for (int s = 1; s < NSIG; ++s) {
    if (!installed[s]) continue;
    ::sigaction(s, &previousAction[s], nullptr);
    installed[s] = false;
  }
}

void atExit() { leaveTerminal(); }

// Blocks every signal for the lifetime of the object.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

void copyInto(char* target, size_t capacity, size_t& length, const std::string& bytes) {
  length = std::min(bytes.size(), capacity);
  std::memcpy(target, bytes.data(), length);
}

void hold(int inputFd, int outputFd, bool rawInput, bool screen, const termios& original, bool mouse) {
  held.inputFd = inputFd;
  held.outputFd = outputFd;
  held.rawInput = rawInput;
  held.screen = screen;
  held.original = original;
  held.raw = original;
  held.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  held.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  held.raw.c_cc[VMIN] = 1;
  held.raw.c_cc[VTIME] = 0;
  copyInto(held.enter, sizeof held.enter, held.enterLength, TerminalSession::enterSequence(mouse));
  copyInto(held.leave, sizeof held.leave, held.leaveLength, TerminalSession::leaveSequence(mouse));
  held.redraw = 0;
  held.entered = 0;
  held.active = 1;
  static bool atExitRegistered = false;
  if (!atExitRegistered) atExitRegistered = std::atexit(atExit) == 0;
}

}  // namespace

std::string TerminalSession::enterSequence(bool mouse) {
  // Alternate screen, no automatic wrap at the right edge (so the last cell
  // can be drawn without scrolling), cursor hidden until a view shows it.
  std::string bytes = "\x1b[?1049h\x1b[?7l\x1b[?25l";
  if (mouse) bytes += "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
  return bytes;
}

bool terminalTakesSequences() {
  const char* term = std::getenv("TERM");
  return !(term && std::strcmp(term, "dumb") == 0);
}

std::string TerminalSession::leaveSequence(bool mouse) {
  std::string bytes;
  if (mouse) bytes += "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
  bytes += "\x1b[0m";
  // The cursor shape back to the terminal's own (the Linux console has its
  // own sequence for it).
  const char* term = std::getenv("TERM");
  bytes += (term && std::strncmp(term, "linux", 5) == 0) ? "\x1b[?0c" : "\x1b[0 q";
  bytes += "\x1b[?7h\x1b[?25h\x1b[?1049l";
  return bytes;
}

TerminalSession::TerminalSession(int inputFd, int outputFd, bool mouse) : inputFd_(inputFd), outputFd_(outputFd) {
  termios original{};
  rawInput_ = ::isatty(inputFd) && ::tcgetattr(inputFd, &original) == 0;
  // A terminal that takes no sequences is written as a file is: plain lines.
  screen_ = ::isatty(outputFd) != 0 && terminalTakesSequences();
  mouse_ = mouse && screen_;
  if (!rawInput_ && !screen_) return;
  if (held.active) throw std::logic_error("the terminal is already held by another session");

  {
    SignalsBlocked blocked;
    hold(inputFd, outputFd, rawInput_, screen_, original, mouse_);
    installHandlers();
  }
  holding_ = true;
  // With signals open again: a program started in the background stops
  // here (SIGTTOU) until it is brought to the foreground.
  enterTerminal();
}

TerminalSession::~TerminalSession() { restore(); }

void TerminalSession::restore() {
  if (!holding_) return;
  SignalsBlocked blocked;
  leaveTerminal();
  uninstallHandlers();
  held.active = 0;
  holding_ = false;
}

bool TerminalSession::holdsScreen() const { return holding_ && screen_ && held.entered; }

TerminalSize TerminalSession::size() const {
  winsize ws{};
  const int fd = screen_ ? outputFd_ : inputFd_;
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_col, ws.ws_row};
}

bool TerminalSession::takeRedrawRequest() {
  if (!holding_ || !held.redraw) return false;
  held.redraw = 0;
  return true;
}

SavedTerminalModes::SavedTerminalModes(int inputFd, int outputFd) : inputFd_(inputFd), outputFd_(outputFd) {
  saved_ = ::isatty(inputFd) && ::tcgetattr(inputFd, &modes_) == 0;
}

bool SavedTerminalModes::restoreIfChanged() const {
  termios now{};
  if (!saved_ || ::tcgetattr(inputFd_, &now) != 0) return false;
  if (now.c_iflag == modes_.c_iflag && now.c_oflag == modes_.c_oflag && now.c_cflag == modes_.c_cflag &&
      now.c_lflag == modes_.c_lflag && std::memcmp(now.c_cc, modes_.c_cc, sizeof now.c_cc) == 0)
    return false;
  if (::isatty(outputFd_)) {
    const std::string leave = TerminalSession::leaveSequence(true);
    writeRaw(outputFd_, leave.data(), leave.size());
  }
  ::tcsetattr(inputFd_, TCSANOW, &modes_);
  return true;
}

bool writeAllBytes(int fd, std::string_view bytes) { return writeRaw(fd, bytes.data(), bytes.size()); }

}  // namespace platform
