#include "platform/host/host_programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>

#include "platform/host/spawn_attributes.h"
#include "platform/host/terminal.h"
#include "platform/pc/program_exit.h"

namespace platform {
namespace {

// Restores SIGINT and SIGQUIT on the way out: while a program runs, a
// Ctrl+C at the terminal is the program's, not ours.
class IgnoreTerminalSignals {
 public:
  IgnoreTerminalSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInt_);
    ::sigaction(SIGQUIT, &ignore, &oldQuit_);
  }
  ~IgnoreTerminalSignals() {
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGQUIT, &oldQuit_, nullptr);
  }
  IgnoreTerminalSignals(const IgnoreTerminalSignals&) = delete;
  IgnoreTerminalSignals& operator=(const IgnoreTerminalSignals&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldQuit_ {};
};

// The signals that would end this process, passed on to the program it
// runs so that the program never outlives it unasked. SIGINT and SIGQUIT
// are not among them: the terminal sends those to the program itself.
constexpr int kPassedOn[] = {SIGHUP, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
volatile sig_atomic_t runningChild = 0;  // 0: none yet
volatile sig_atomic_t receivedSignal = 0;

void passOn(int signal) {
  const int savedErrno = errno;
  receivedSignal = signal;
  if (const pid_t child = runningChild; child > 0) ::kill(child, signal);
  errno = savedErrno;
}

// For the lifetime of the object, the ending signals go on to the child
// (one that came before the child was there goes on as soon as it is).
// Signals this process was told to ignore stay ignored.
class PassEndingSignalsOn {
 public:
  PassEndingSignalsOn() {
    runningChild = 0;
    receivedSignal = 0;
    sigset_t set;
    sigemptyset(&set);
    for (int s : kPassedOn) sigaddset(&set, s);
    ::sigprocmask(SIG_BLOCK, &set, &before_);
    struct sigaction action {};
    action.sa_handler = passOn;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kPassedOn); ++i) {
      ::sigaction(kPassedOn[i], nullptr, &old_[i]);
      if (old_[i].sa_handler != SIG_IGN || (old_[i].sa_flags & SA_SIGINFO)) ::sigaction(kPassedOn[i], &action, nullptr);
    }
  }
  // The child exists: signals are let in and go on to it.
  void started(pid_t child) {
    runningChild = child;
    openSignals();
    if (const int early = receivedSignal; early != 0) ::kill(child, early);
  }
  ~PassEndingSignalsOn() {
    runningChild = 0;
    for (size_t i = 0; i < std::size(kPassedOn); ++i) ::sigaction(kPassedOn[i], &old_[i], nullptr);
    openSignals();
  }
  PassEndingSignalsOn(const PassEndingSignalsOn&) = delete;
  PassEndingSignalsOn& operator=(const PassEndingSignalsOn&) = delete;

  int received() const { return receivedSignal; }

 private:
  void openSignals() {
    if (open_) return;
    open_ = true;
    ::sigprocmask(SIG_SETMASK, &before_, nullptr);
  }
  sigset_t before_;
  struct sigaction old_[std::size(kPassedOn)]{};
  bool open_ = false;
};

}  // namespace

ProgramOutcome HostPrograms::run(const ProgramLaunch& launch) {
  std::vector<std::string> arguments{launch.hostPath};
  arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = launch.environment;
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!launch.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch.workingFolder.c_str());
  if (!launch.outputPath.empty())
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, launch.outputPath.c_str(),
                                     O_WRONLY | O_CREAT | (launch.appendOutput ? O_APPEND : O_TRUNC), 0666);
  const ChildSpawnAttributes attributes;

  const SavedTerminalModes terminalBefore;
  IgnoreTerminalSignals whileItRuns;
  PassEndingSignalsOn passedOn;
  std::fflush(nullptr);
  pid_t child = 0;
  const int failed = posix_spawn(&child, launch.hostPath.c_str(), &actions, attributes.get(), argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ProgramOutcome outcome;
  if (failed != 0) return outcome;
  outcome.started = true;
  passedOn.started(child);
  int waitStatus = 0;
  while (::waitpid(child, &waitStatus, 0) < 0) {
    if (errno != EINTR) {
      outcome.status = status::kFailure;
      return outcome;
    }
  }
  outcome.endingSignal = passedOn.received();
  // A program ended by a signal may not have put the terminal back.
  if (WIFSIGNALED(waitStatus) || outcome.endingSignal != 0) terminalBefore.restoreIfChanged();
  if (WIFEXITED(waitStatus)) {
    outcome.status = WEXITSTATUS(waitStatus);
  } else if (WIFSIGNALED(waitStatus)) {
    outcome.status = status::ofSignal(WTERMSIG(waitStatus));
  } else {
    outcome.status = status::kFailure;
  }
  return outcome;
}

}  // namespace platform
