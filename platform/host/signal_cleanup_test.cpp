// The ending signals: noted while the program ends in order, or the
// immediate way out that removes this run's half files and ends its print
// programs. Each case runs in a child process, which the signal ends.
#include "platform/host/signal_cleanup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Runs the body in a child process; its wait status.
int inChild(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Ended: gone, or a zombie that nobody has reaped yet.
bool processGone(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
    ::usleep(10000);
  }
  return false;
}

TEST(EndingSignals, TheFirstIsNotedAndTheProgramGoesOnUntilItEndsByIt) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXFSZ}) {
    const int status = inChild([signal] {
      const EndingSignalsInOrder inOrder;
      ::raise(signal);
      if (endingSignal() != signal) ::_exit(1);
      endBySignal(signal);
    });
    EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signal) << signalName(signal) << ": " << status;
  }
  EXPECT_EQ(signalName(SIGTERM), "SIGTERM");
  EXPECT_EQ(signalName(SIGXFSZ), "SIGXFSZ");
}

// A second signal, a signal outside the scope, a crash: the half file goes
// at once, the print program is ended, the file that was there before stays.
TEST(EndingSignals, TheImmediateWayOutRemovesOnlyTheRunsOwnFileAndEndsItsProgram) {
  struct Case {
    const char* name;
    bool inOrder;
    int signals;  // raised one after the other
    int signal;
  };
  for (const Case c : {Case{"second signal", true, 2, SIGTERM}, Case{"outside the scope", false, 1, SIGHUP},
                       Case{"crash", false, 1, SIGABRT}}) {
    testing_support::TempFolder temp;
    const fs::path half = temp.write("half.prn", "half a job");
    const fs::path replaced = temp.write("replaced.prn", "a file of this run");
    const fs::path pidFile = temp.path() / "program.pid";
    const int status = inChild([&] {
      const pid_t program = ::fork();
      if (program == 0) {
        ::execlp("sleep", "sleep", "1000", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      temp.write("program.pid", std::to_string(program));
      endProgramOnFatalSignal(program);
      removeFileOnFatalSignal(half.string());
      removeFileOnFatalSignal(replaced.string());
      // Another file takes the name: it is not the run's.
      temp.write("other.prn", "someone else's");
      fs::rename(temp.path() / "other.prn", replaced);
      const EndingSignalsInOrder* inOrder = c.inOrder ? new EndingSignalsInOrder : nullptr;
      for (int i = 0; i < c.signals; ++i) ::raise(c.signal);
      delete inOrder;
      ::_exit(0);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name << ": " << status;
    EXPECT_FALSE(fs::exists(half)) << c.name;
    EXPECT_EQ(temp.read("replaced.prn"), "someone else's") << c.name;
    const pid_t program = static_cast<pid_t>(std::stol(temp.read("program.pid")));
    EXPECT_TRUE(processGone(program)) << c.name;
  }
}

TEST(EndingSignals, AFileForgottenIsKept) {
  testing_support::TempFolder temp;
  const fs::path kept = temp.write("whole.prn", "a whole job");
  const int status = inChild([&] {
    forgetFileOnFatalSignal(removeFileOnFatalSignal(kept.string()));
    ::raise(SIGTERM);
  });
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(temp.read("whole.prn"), "a whole job");
}

}  // namespace
}  // namespace platform
