// The terminal session in a real terminal: korvo_terminal_check runs in a
// tmux pane, is ended in each way a program can end, and the pane must be
// back as it was: the same stty settings, the main screen, the cursor
// shown, mouse reporting off, and a shell prompt that echoes what is typed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace platform {
namespace {

#ifndef KORVO_TERMINAL_CHECK
#define KORVO_TERMINAL_CHECK ""
#endif

struct Result {
  int status = -1;
  std::string output;
};

// Runs a program (no shell) and returns its exit status and standard output.
Result run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child must not think it runs inside another tmux.
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "TMUX=", 5) != 0) envp.push_back(*e);
  }
  envp.push_back(nullptr);

  // Output goes to a file, not a pipe: the tmux server that a client starts
  // keeps the client's descriptors open, so a pipe would never reach its end.
  FILE* out = std::tmpfile();
  if (!out) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(out), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  Result result;
  int status = 0;
  if (spawned == 0 && ::waitpid(pid, &status, 0) == pid) {
    std::rewind(out);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) result.output.append(buffer, n);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::fclose(out);
  return result;
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One tmux server on a private socket with one 80 x 25 pane running sh.
class TmuxPane {
 public:
  TmuxPane() : socket_("korvo-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial_)) {}
  ~TmuxPane() { tmux({"kill-server"}); }

  bool start() {
    return tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-s", "t",
                 "env -u ENV PS1='$ ' /bin/sh", ";", "set-option", "-g", "status", "off"})
               .status == 0;
  }
  Result tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tmux", "-L", socket_});
    return run(args);
  }
  void type(const std::string& text) const { tmux({"send-keys", "-t", "t", "-l", text}); }
  void press(const std::string& key) const { tmux({"send-keys", "-t", "t", key}); }
  std::string screen() const { return tmux({"capture-pane", "-p", "-J", "-t", "t"}).output; }
  // Alternate screen, mouse reporting, SGR mouse, cursor visible.
  std::string modes() const {
    std::string m =
        tmux({"display-message", "-p", "-t", "t", "#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_flag}"})
            .output;
    while (!m.empty() && m.back() == '\n') m.pop_back();
    return m;
  }

 private:
  static inline int serial_ = 0;
  std::string socket_;
};

// tmux takes in what the program writes on its own time: wait for it.
bool reachesModes(const TmuxPane& pane, const std::string& modes) {
  return waitUntil([&] { return pane.modes() == modes; });
}
bool shows(const TmuxPane& pane, const std::string& text) {
  return waitUntil([&] { return pane.screen().find(text) != std::string::npos; });
}

bool haveTmux() { return run({"tmux", "-V"}).status == 0; }

// The pane after the program: the stty settings as before, the modes of a
// plain shell, and a prompt that runs and echoes a typed command.
void expectTerminalBack(const TmuxPane& pane, const testing_support::TempFolder& dir) {
  EXPECT_EQ(readFile(dir.path() / "after"), readFile(dir.path() / "before")) << "stty -g differs";
  EXPECT_TRUE(reachesModes(pane, "0 0 0 1")) << "alternate screen, mouse, SGR mouse, cursor shown: " << pane.modes();
  pane.type("echo ok-$((40+2))");
  pane.press("Enter");
  EXPECT_TRUE(shows(pane, "\nok-42")) << pane.screen();
  EXPECT_NE(pane.screen().find("$ echo ok-$((40+2))"), std::string::npos) << pane.screen();
}

// Starts the check program in the pane and waits until its picture is up;
// returns its process id (0 when it never came up).
pid_t startCheck(const TmuxPane& pane, const testing_support::TempFolder& dir, const std::string& action) {
  const std::string d = dir.path().string();
  pane.type("stty -g > " + d + "/before; " + KORVO_TERMINAL_CHECK + " --mouse --ready " + d + "/ready " + action);
  pane.press("Enter");
  if (!waitUntil([&] { return !readFile(dir.path() / "ready").empty(); })) return 0;
  return static_cast<pid_t>(std::stol(readFile(dir.path() / "ready")));
}

// Once the program is gone, lets the shell show its status and save the
// stty settings. (A separate command line: a shell drops the rest of a
// line whose program died of SIGINT.)
bool afterCheck(const TmuxPane& pane, const testing_support::TempFolder& dir, pid_t pid) {
  if (!waitUntil([&] { return ::kill(pid, 0) != 0; })) return false;
  const std::string d = dir.path().string();
  pane.type("echo status=$?; stty -g > " + d + "/after; : > " + d + "/done");
  pane.press("Enter");
  return waitUntil([&] { return std::filesystem::exists(dir.path() / "done"); });
}

struct WayOut {
  const char* name;
  const char* action;   // what the check program does after a key
  const char* key;      // the key sent (none: a signal is sent instead)
  int signal;           // sent with kill(2) when there is no key
  const char* printed;  // what the program prints after putting the terminal back
  int status;           // the exit status the shell reports; -1: any but 0
};

void PrintTo(const WayOut& way, std::ostream* os) { *os << way.name; }

class TerminalComesBack : public testing::TestWithParam<WayOut> {};

TEST_P(TerminalComesBack, AfterTheProgramEnds) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  const WayOut& way = GetParam();
  TmuxPane pane;
  ASSERT_TRUE(pane.start());
  testing_support::TempFolder dir;

  const pid_t pid = startCheck(pane, dir, way.action);
  ASSERT_NE(pid, 0) << pane.screen();
  EXPECT_TRUE(reachesModes(pane, "1 1 1 0"))
      << "alternate screen, mouse, SGR mouse, cursor hidden while it runs: " << pane.modes();
  EXPECT_TRUE(shows(pane, "Korvo terminal check")) << pane.screen();

  if (way.key[0]) {
    pane.press(way.key);
  } else {
    ::kill(pid, way.signal);
  }
  ASSERT_TRUE(afterCheck(pane, dir, pid)) << pane.screen();
  ASSERT_TRUE(shows(pane, "status=")) << pane.screen();
  const std::string screen = pane.screen();
  EXPECT_NE(screen.find(way.printed), std::string::npos) << screen;
  if (way.status >= 0) {
    EXPECT_NE(screen.find("status=" + std::to_string(way.status) + "\n"), std::string::npos) << screen;
  } else {
    EXPECT_NE(screen.find("status="), std::string::npos) << screen;
    EXPECT_EQ(screen.find("status=0\n"), std::string::npos) << screen;
  }
  EXPECT_EQ(screen.find("Korvo terminal check"), std::string::npos) << "the picture stayed on the main screen";
  expectTerminalBack(pane, dir);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOut, TerminalComesBack,
    testing::Values(WayOut{"NormalEnd", "key", "Up", 0, "key 00 48\n", 0}, WayOut{"StdExit", "exit", "Enter", 0, "", 3},
                    WayOut{"CtrlC", "key", "C-c", 0, "", 130}, WayOut{"Sigint", "key", "", SIGINT, "", 130},
                    WayOut{"Sigterm", "key", "", SIGTERM, "", 143}, WayOut{"Sighup", "key", "", SIGHUP, "", 129},
                    // A crash goes on to the default action (139, 134) or a
                    // sanitizer's report (1).
                    WayOut{"Segv", "segv", "x", 0, "", -1}, WayOut{"Abort", "abort", "x", 0, "", -1}),
    [](const testing::TestParamInfo<WayOut>& param) { return std::string(param.param.name); });

TEST(TerminalSession, GivesTheTerminalBackWhileSuspendedAndRedrawsOnContinue) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  ASSERT_TRUE(pane.start());
  testing_support::TempFolder dir;
  const pid_t pid = startCheck(pane, dir, "key");
  ASSERT_NE(pid, 0) << pane.screen();
  ASSERT_TRUE(shows(pane, "full redraws: 1 ")) << pane.screen();

  pane.press("C-z");
  ASSERT_TRUE(shows(pane, "Stopped")) << pane.screen();
  EXPECT_TRUE(reachesModes(pane, "0 0 0 1")) << pane.modes();
  pane.type("stty -g > " + dir.path().string() + "/stopped; fg");
  pane.press("Enter");
  EXPECT_TRUE(shows(pane, "full redraws: 2 ")) << pane.screen();
  EXPECT_TRUE(reachesModes(pane, "1 1 1 0")) << pane.modes();
  EXPECT_EQ(readFile(dir.path() / "stopped"), readFile(dir.path() / "before"));

  // Too small a terminal shows the request; the picture returns in full.
  pane.tmux({"resize-window", "-t", "t", "-x", "60", "-y", "20"});
  EXPECT_TRUE(shows(pane, "Please enlarge the terminal to at least 80 x 25")) << pane.screen();
  EXPECT_EQ(pane.screen().find("Korvo terminal check"), std::string::npos);
  pane.tmux({"resize-window", "-t", "t", "-x", "80", "-y", "25"});
  EXPECT_TRUE(shows(pane, "full redraws: 3 ")) << pane.screen();
  EXPECT_EQ(pane.screen().find("Please enlarge"), std::string::npos);

  pane.press("Escape");
  ASSERT_TRUE(afterCheck(pane, dir, pid)) << pane.screen();
  EXPECT_TRUE(shows(pane, "key 1B 01\n")) << pane.screen();
  expectTerminalBack(pane, dir);
}

}  // namespace
}  // namespace platform
