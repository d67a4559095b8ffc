#include "platform/host/host_printer_ports.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/host/signal_cleanup.h"
#include "platform/host/spawn_attributes.h"
#include "platform/pc/machine.h"

namespace platform {
namespace {

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A write that a reader gone away answers with EPIPE, not with the end of
// the program: SIGPIPE is held back for this thread meanwhile, and the one
// this write raised is taken out of the way.
ssize_t writeWithoutSigpipe(int fd, const void* data, size_t n) {
  sigset_t pipeOnly, before, pending;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  ::sigpending(&pending);
  const bool waitingAlready = sigismember(&pending, SIGPIPE) == 1;
  ::pthread_sigmask(SIG_BLOCK, &pipeOnly, &before);
  const ssize_t written = ::write(fd, data, n);
  const int error = errno;
  if (written < 0 && error == EPIPE && !waitingAlready) {
    const timespec none{};
    while (::sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return written;
}

// Waits at most ms for fd to take data (or for the other fd to have some);
// whether the other one has.
bool waitForRoom(int fd, int ms, int alsoReadable = -1) {
  pollfd fds[2] = {{fd, POLLOUT, 0}, {alsoReadable, POLLIN, 0}};
  return ::poll(fds, alsoReadable >= 0 ? 2 : 1, ms) > 0 && (fds[1].revents & POLLIN) != 0;
}

// The status bit a failed write stands for: the printer did not answer in
// time, or it reported an error (a full disk, a broken pipe).
uint8_t faultOf(int error) { return error == ETIMEDOUT || error == EBUSY ? lpt::kTimeOut : lpt::kIoError; }

constexpr int kOpenFlags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;

// A device, a named pipe or a plain file. Written without blocking: while
// it takes nothing the port waits in steps, with the program alive. A named
// pipe without a reader yet is opened when its reader comes.
class FilePort final : public HostPrinterPort {
 public:
  FilePort(int fd, std::string path, int flags) : fd_(fd), path_(std::move(path)), flags_(flags) {
    if (fd_ >= 0) learnKind();
  }
  ~FilePort() override { close(); }

  PrintAnswer print(const uint8_t* data, size_t n) override {
    if (stopped_) return {0, lpt::kReady, true};
    if (fd_ < 0 && !failed_ && !closed_ && !openWhenReady()) return {0, lpt::kReady, true};
    size_t done = 0;
    int error = EBADF;
    Stall stall(*this, PortStall::Kind::kWriting);
    while (fd_ >= 0 && done < n) {
      const ssize_t w = writeWithoutSigpipe(fd_, data + done, n - done);
      if (w > 0) {
        done += static_cast<size_t>(w);
        stall.progress();
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!stall.wait([this](int ms) { return waitForRoom(fd_, ms); })) return {done, lpt::kReady, done == 0};
        continue;
      }
      error = w < 0 ? errno : EIO;
      break;
    }
    if (done > 0) return {done, lpt::kReady};
    failed_ = true;
    error_ = error;
    return {1, static_cast<uint8_t>(statusLines() | faultOf(error))};
  }
  uint8_t status() override {
    if (fd_ < 0 || failed_) return static_cast<uint8_t>(statusLines() | faultOf(error_));
    return isPrinter_ ? statusLines() : lpt::kReady;
  }
  bool close() override {
    closed_ = true;
    if (fd_ >= 0) {
      if (::close(fd_) != 0 && errno != EINTR) failed_ = true;
      fd_ = -1;
    }
    return !failed_ && !stopped_;
  }
  std::string describe() const override { return path_; }

 private:
  void learnKind() {
    struct stat st {};
    int lines = 0;
    isPrinter_ = ::fstat(fd_, &st) == 0 && S_ISCHR(st.st_mode) && ::ioctl(fd_, LPGETSTATUS, &lines) == 0;
  }
  // A named pipe takes a writer only while it has a reader.
  bool openWhenReady() {
    Stall stall(*this, PortStall::Kind::kOpening);
    for (;;) {
      fd_ = ::open(path_.c_str(), flags_);
      if (fd_ >= 0) {
        learnKind();
        return true;
      }
      if (errno != ENXIO && errno != EINTR) {
        failed_ = true;
        error_ = errno;
        return true;
      }
      if (!stall.wait([](int ms) { return ::poll(nullptr, 0, ms) > 0; })) return false;
    }
  }
  // The printer's status lines as BIOS bits; a file is always selected.
  uint8_t statusLines() const {
    int lines = 0;
    if (isPrinter_ && fd_ >= 0 && ::ioctl(fd_, LPGETSTATUS, &lines) == 0) return biosPrinterStatus(lines);
    return lpt::kReady;
  }

  int fd_;
  std::string path_;
  int flags_;
  bool isPrinter_ = false;
  bool failed_ = false;
  bool closed_ = false;
  int error_ = EIO;
};

// A program fed on its standard input, a pipe. This end keeps a reader of
// the pipe open as well, so a program that ends without reading all of its
// input cannot make the data vanish: writes do not raise SIGPIPE, a full
// pipe whose program has ended refuses the bytes, and at the end whatever
// is left unread counts as lost. The program's own output (it must not
// draw over the screen) comes back through a pipe of its own, of which the
// last few lines are kept: they explain a failure.
class ProgramPort final : public HostPrinterPort {
 public:
  ProgramPort(pid_t pid, int fd, int readerFd, int outputFd, std::string command)
      : pid_(pid), fd_(fd), readerFd_(readerFd), outputFd_(outputFd), command_(std::move(command)) {
    slot_ = endProgramOnFatalSignal(pid_);
  }
  ~ProgramPort() override {
    // A port nobody closed is a job that did not end well.
    if (fd_ >= 0) abandon();
    close();
    if (outputFd_ >= 0) ::close(outputFd_);
  }

  PrintAnswer print(const uint8_t* data, size_t n) override {
    if (stopped_) return {0, lpt::kReady, true};
    if (fd_ < 0) return {1, static_cast<uint8_t>(lpt::kReady | lpt::kIoError)};
    size_t done = 0;
    Stall stall(*this, PortStall::Kind::kWriting);
    while (done < n) {
      takeOutput();
      const ssize_t w = ::write(fd_, data + done, n - done);
      if (w > 0) {
        done += static_cast<size_t>(w);
        stall.progress();
      } else if (w < 0 && errno == EINTR) {
        continue;
      } else if (w < 0 && errno == EAGAIN && !programEnded()) {
        if (!stall.wait([this](int ms) { return waitForRoom(fd_, ms, outputFd_); }))
          return {done, lpt::kReady, done == 0};
      } else {
        break;
      }
    }
    if (done > 0) return {done, lpt::kReady};
    failed_ = true;
    return {1, static_cast<uint8_t>(lpt::kReady | lpt::kIoError)};
  }
  uint8_t status() override { return failed_ ? static_cast<uint8_t>(lpt::kReady | lpt::kIoError) : lpt::kReady; }
  bool close() override {
    if (fd_ < 0) return failure_.empty() && !failed_ && !stopped_;
    ::close(fd_);
    fd_ = -1;
    // The program has its whole input; it may take its time over it.
    Stall stall(*this, PortStall::Kind::kFinishing);
    while (!programEnded()) {
      takeOutput();
      if (!stall.wait([this](int ms) {
            pollfd p{outputFd_, POLLIN, 0};
            return ::poll(&p, outputFd_ >= 0 ? 1 : 0, ms) > 0 && (p.revents & POLLIN) != 0;
          })) {
        endProgram();
        break;
      }
    }
    finish();
    return failure_.empty() && !failed_ && !stopped_;
  }
  void abandon() override {
    if (readerFd_ < 0 && fd_ < 0) return;
    // The program is told to end before its input ends, so it never sees
    // a normal end of input.
    const bool running = !programEnded();
    if (running) {
      ::kill(pid_, SIGTERM);
      endedProgram_ = true;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    stopped_ = true;
    if (running) reap();
    finish();
  }
  bool endedProgram() const override { return endedProgram_; }
  bool feedsProgram() const override { return true; }
  std::string describe() const override { return "|" + command_; }
  std::string failure() const override { return failure_; }

 private:
  bool programEnded() {
    if (!ended_ && ::waitpid(pid_, &waitStatus_, WNOHANG) == pid_) ended_ = true;
    if (ended_) forgetProgramOnFatalSignal(std::exchange(slot_, -1));
    return ended_;
  }
  // Ends the program: SIGTERM, and SIGKILL when it is still there after a
  // while; then it is reaped.
  void endProgram() {
    if (programEnded()) return;
    ::kill(pid_, SIGTERM);
    endedProgram_ = true;
    reap();
  }
  // Waits for a program told to end (2 seconds at most, then SIGKILL).
  void reap() {
    for (int i = 0; i < 100 && !programEnded(); ++i) {
      takeOutput();
      ::poll(nullptr, 0, 20);
    }
    if (!programEnded()) ::kill(pid_, SIGKILL);
    while (!ended_) {
      if (::waitpid(pid_, &waitStatus_, 0) == pid_) {
        ended_ = true;
      } else if (errno != EINTR) {
        failure_ = "lost track of the program";
        break;
      }
    }
    forgetProgramOnFatalSignal(std::exchange(slot_, -1));
  }
  // After the program has ended: what it left unread and how it ended.
  void finish() {
    if (readerFd_ < 0) return;
    takeOutput();
    int unread = 0;
    if (::ioctl(readerFd_, FIONREAD, &unread) != 0) unread = 0;
    ::close(readerFd_);
    readerFd_ = -1;
    if (!failure_.empty()) return;
    if (endedProgram_) {
      failure_ = "ended by this program (SIGTERM)";
    } else if (ended_ && !(WIFEXITED(waitStatus_) && WEXITSTATUS(waitStatus_) == 0)) {
      failure_ = WIFEXITED(waitStatus_) ? "exited with status " + std::to_string(WEXITSTATUS(waitStatus_))
                                        : "ended by signal " + std::to_string(WTERMSIG(waitStatus_));
      if (const std::string said = lastLine(); !said.empty()) failure_ += ": " + said;
    } else if (unread > 0) {
      failure_ = "ended without reading the last " + std::to_string(unread) + " bytes";
    }
  }
  // Moves what the program wrote into the kept tail.
  void takeOutput() {
    if (outputFd_ < 0) return;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(outputFd_, buffer, sizeof buffer);
      if (got > 0) {
        tail_.append(buffer, static_cast<size_t>(got));
        if (tail_.size() > kTailBytes) tail_.erase(0, tail_.size() - kTailBytes);
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
  }
  // The last line the program wrote, without its line end.
  std::string lastLine() const {
    std::string tail = tail_;
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' ')) tail.pop_back();
    const size_t start = tail.find_last_of('\n');
    return start == std::string::npos ? tail : tail.substr(start + 1);
  }

  static constexpr size_t kTailBytes = 4096;
  pid_t pid_;
  int fd_;
  int readerFd_;
  int outputFd_;
  std::string command_;
  int slot_ = -1;
  bool ended_ = false;
  bool endedProgram_ = false;
  int waitStatus_ = 0;
  bool failed_ = false;
  std::string failure_;
  std::string tail_;
};

std::unique_ptr<PrinterPort> startProgram(const Machine& machine, const std::string& command) {
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return nullptr;
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = machine.environmentBlock();
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return nullptr;
  // Room for a few raster rows at a time; the writing end never blocks.
  ::fcntl(pipeFds[1], F_SETPIPE_SZ, 1 << 20);
  ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
  int outputFds[2] = {-1, -1};
  if (::pipe2(outputFds, O_CLOEXEC) == 0) ::fcntl(outputFds[0], F_SETFL, O_NONBLOCK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  if (outputFds[1] >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outputFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputFds[1], STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  const ChildSpawnAttributes attributes;

  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, attributes.get(), argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (outputFds[1] >= 0) ::close(outputFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    if (outputFds[0] >= 0) ::close(outputFds[0]);
    return nullptr;
  }
  return std::make_unique<ProgramPort>(pid, pipeFds[1], pipeFds[0], outputFds[0], command);
}

// Opens a file port; a named pipe without its reader waits for it.
std::unique_ptr<PrinterPort> openFilePort(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd >= 0) return std::make_unique<FilePort>(fd, path, flags & ~O_CREAT);
  struct stat st {};
  if (errno == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
    return std::make_unique<FilePort>(-1, path, flags & ~O_CREAT);
  return nullptr;
}

}  // namespace

HostPrinterPort::Stall::Stall(HostPrinterPort& port, PortStall::Kind kind)
    : port_(port), kind_(kind), sinceMs_(nowMs()) {}

HostPrinterPort::Stall::~Stall() {
  if (told_ && !port_.stopped_ && port_.waiter_) port_.waiter_->stallEnded();
}

void HostPrinterPort::Stall::progress() {
  sinceMs_ = nowMs();
  idleBefore_ = false;
  if (!told_) return;
  told_ = false;
  if (port_.waiter_) port_.waiter_->stallEnded();
}

bool HostPrinterPort::Stall::beforeWait() {
  const int64_t now = nowMs();
  bool goOn = endingSignal() == 0;
  if (goOn && port_.waiter_) {
    told_ = true;
    goOn = port_.waiter_->keepWaiting({kind_, port_.describe(), now - sinceMs_});
  }
  if (!goOn) port_.stopped_ = true;
  lastWaitMs_ = now;
  return goOn;
}

void HostPrinterPort::Stall::afterWait(bool somethingCame) {
  // A port that says it has room and then takes nothing is not polled in
  // a tight loop: a wait that ends at once with nothing, the second time in
  // a row with no data gone out between, is followed by a pause. The first
  // is not: a full pipe whose reader makes room at once is the usual case,
  // and a pause for each would hold a print program to a trickle.
  const bool idle = !somethingCame && nowMs() - lastWaitMs_ < 5;
  if (idle && idleBefore_) ::poll(nullptr, 0, 10);
  idleBefore_ = idle;
}

std::unique_ptr<PrinterPort> openDirectOutput(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) return nullptr;
  return openFilePort(hostPath, kOpenFlags | O_NOFOLLOW);
}

std::string printerPortTarget(const Machine& machine, int port) {
  if (auto setting = machine.environment("KORVO_LPT" + std::to_string(port)); setting && !setting->empty())
    return *setting;
  const std::string usb = "/dev/usb/lp" + std::to_string(port - 1);
  struct stat st {};
  if (::stat(usb.c_str(), &st) == 0) return usb;
  return "/dev/lp" + std::to_string(port - 1);
}

namespace {

// Whether a target lies in the device folders, where nothing is made (a
// file in /dev/shm, memory, is a file).
bool inDeviceFolder(const std::string& target) {
  const std::string folder = target.substr(0, target.find_last_of('/') + 1);
  return folder.starts_with("/dev/") && !folder.starts_with("/dev/shm/");
}

}  // namespace

std::unique_ptr<PrinterPort> openPrinterPort(const Machine& machine, int port) {
  if (port < 1 || port > 4) return nullptr;
  const std::string target = printerPortTarget(machine, port);
  if (target[0] == '|') return startProgram(machine, target.substr(1));
  // A plain file is made when missing; a device never is.
  return openFilePort(target, kOpenFlags | O_APPEND | (inDeviceFolder(target) ? 0 : O_CREAT));
}

std::string printerPortProblem(const Machine& machine, int port) {
  if (port < 1 || port > 4) return "there is no such port";
  const std::string target = printerPortTarget(machine, port);
  if (target[0] == '|') {
    std::istringstream words(target.substr(1));
    std::string program;
    if (!(words >> program)) return "no print program is named";
    // A program is a file that may be run (a folder of its name is not).
    const auto runnable = [](const std::string& path) {
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0) return false;
      if (!S_ISREG(st.st_mode)) {
        errno = EACCES;
        return false;
      }
      return ::access(path.c_str(), X_OK) == 0;
    };
    if (program.find('/') != std::string::npos) return runnable(program) ? "" : program + ": " + std::strerror(errno);
    const std::string path = machine.environment("PATH").value_or("");
    std::string_view folders = path;
    while (!folders.empty()) {
      const size_t colon = folders.find(':');
      const std::string folder(folders.substr(0, colon));
      if (!folder.empty() && runnable(folder + "/" + program)) return "";
      folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
    }
    return "the print program " + program + " is not found";
  }
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    const int error = errno;
    // A plain file outside the device folders is made when missing.
    const std::string folder = target.substr(0, target.find_last_of('/') + 1);
    if (error == ENOENT && !inDeviceFolder(target) && ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0)
      return "";
    return std::strerror(error);
  }
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (S_ISFIFO(st.st_mode)) return "";  // opened when its reader is there
  if (!S_ISCHR(st.st_mode) && !S_ISREG(st.st_mode)) return "it is no device, named pipe or file";
  const int fd = ::open(target.c_str(), kOpenFlags | (S_ISREG(st.st_mode) ? O_APPEND : 0));
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return "";
}

HostPrinterPorts::~HostPrinterPorts() {
  for (int port = 1; port <= 4; ++port) endPortOutput(port);
}

std::unique_ptr<PrinterPort> HostPrinterPorts::openPort(int port) {
  auto opened = openPrinterPort(machine_, port);
  if (opened) opened->setWaiter(waiter_);
  return opened;
}

std::string HostPrinterPorts::portFailure(int port) const {
  return port < 1 || port > 4 ? std::string() : failures_[static_cast<size_t>(port - 1)];
}

bool HostPrinterPorts::writePort(int port, std::string_view bytes) {
  if (port < 1 || port > 4) return false;
  Open& open = open_[static_cast<size_t>(port - 1)];
  std::string& failure = failures_[static_cast<size_t>(port - 1)];
  if (!open.port && !open.failed) {
    failure.clear();
    open.port = openPort(port);
    if (!open.port) {
      open.failed = true;
      const std::string why = printerPortProblem(machine_, port);
      failure = printerPortTarget(machine_, port) + ": cannot be opened" + (why.empty() ? "" : " (" + why + ")");
    }
  }
  if (open.failed) return false;
  // The program is ending: a print program must not see a normal end.
  if (endingSignal() != 0) {
    open.port->abandon();
    open.failed = true;
    return false;
  }
  // DOS's printer device offers a byte the printer did not take once more,
  // then reports a write fault.
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t done = 0;
  bool refusedOnce = false;
  while (done < bytes.size()) {
    const PrintAnswer answer = open.port->print(data + done, bytes.size() - done);
    if (answer.stopped) {
      open.port->abandon();
      open.failed = true;
      failure = open.port->describe() + ": stopped while it took no data";
      return false;
    }
    if ((answer.status & (lpt::kTimeOut | lpt::kIoError | lpt::kOutOfPaper)) == 0) {
      done += answer.bytes > 0 ? answer.bytes : 1;
      refusedOnce = false;
    } else if (refusedOnce) {
      open.failed = true;
      if (failure.empty()) failure = open.port->describe() + ": refused the data";
      return false;
    } else {
      refusedOnce = true;
    }
  }
  return true;
}

bool HostPrinterPorts::endPortOutput(int port) {
  if (port < 1 || port > 4) return false;
  Open& open = open_[static_cast<size_t>(port - 1)];
  bool ok = !open.failed;
  if (open.port) {
    if (endingSignal() != 0) open.port->abandon();
    ok = open.port->close() && ok;
    // A print program's own words say why it failed.
    if (const std::string why = open.port->failure(); !why.empty())
      failures_[static_cast<size_t>(port - 1)] = open.port->describe() + " " + why;
  }
  open = Open{};
  return ok;
}

}  // namespace platform
