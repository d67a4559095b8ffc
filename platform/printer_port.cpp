#include "platform/printer_port.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <vector>

#include "platform/machine.h"

namespace platform {
namespace {

// Writes as much as the target takes; `error` is the errno of the write
// that stopped short (0 when everything went).
template <typename WriteOnce>
size_t writeAll(const uint8_t* data, size_t n, int& error, WriteOnce writeOnce) {
  size_t done = 0;
  error = 0;
  while (done < n) {
    const ssize_t w = writeOnce(data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      error = w < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(w);
  }
  return done;
}

// The status bit a failed write stands for: the printer did not answer in
// time, or it reported an error (a full disk, a broken pipe).
uint8_t faultOf(int error) {
  return error == EAGAIN || error == ETIMEDOUT || error == EBUSY ? lpt::kTimeOut : lpt::kIoError;
}

// A device or a plain file.
class FilePort final : public PrinterPort {
 public:
  FilePort(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
    struct stat st {};
    int lines = 0;
    isPrinter_ = ::fstat(fd_, &st) == 0 && S_ISCHR(st.st_mode) && ::ioctl(fd_, LPGETSTATUS, &lines) == 0;
  }
  ~FilePort() override { close(); }

  PrintAnswer print(const uint8_t* data, size_t n) override {
    int error = EBADF;
    const size_t done =
        fd_ < 0 ? 0 : writeAll(data, n, error, [this](const uint8_t* d, size_t k) { return ::write(fd_, d, k); });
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
    if (fd_ >= 0) {
      if (::close(fd_) != 0) failed_ = true;
      fd_ = -1;
    }
    return !failed_;
  }
  std::string describe() const override { return path_; }

 private:
  // The printer's status lines as BIOS bits; a file is always selected.
  uint8_t statusLines() const {
    int lines = 0;
    if (isPrinter_ && fd_ >= 0 && ::ioctl(fd_, LPGETSTATUS, &lines) == 0) return biosPrinterStatus(lines);
    return lpt::kReady;
  }

  int fd_;
  std::string path_;
  bool isPrinter_ = false;
  bool failed_ = false;
  int error_ = EIO;
};

// A program fed on its standard input, a socket, so that a program that
// ends early makes a write fail instead of raising SIGPIPE. Its own output
// goes into a memory file: it must not draw over the screen, and its last
// line explains a failure.
class ProgramPort final : public PrinterPort {
 public:
  ProgramPort(pid_t pid, int fd, int outputFd, std::string command)
      : pid_(pid), fd_(fd), outputFd_(outputFd), command_(std::move(command)) {}
  ~ProgramPort() override {
    close();
    if (outputFd_ >= 0) ::close(outputFd_);
  }

  PrintAnswer print(const uint8_t* data, size_t n) override {
    int error = EBADF;
    const size_t done = fd_ < 0 ? 0 : writeAll(data, n, error, [this](const uint8_t* d, size_t k) {
      return ::send(fd_, d, k, MSG_NOSIGNAL);
    });
    if (done > 0) return {done, lpt::kReady};
    failed_ = true;
    return {1, static_cast<uint8_t>(lpt::kReady | faultOf(error))};
  }
  uint8_t status() override { return failed_ ? static_cast<uint8_t>(lpt::kReady | lpt::kIoError) : lpt::kReady; }
  bool close() override {
    if (fd_ < 0) return !failed_;
    ::close(fd_);
    fd_ = -1;
    int wstatus = 0;
    while (::waitpid(pid_, &wstatus, 0) < 0) {
      if (errno != EINTR) {
        failed_ = true;
        failure_ = "lost track of the program";
        return false;
      }
    }
    if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) return !failed_;
    failed_ = true;
    failure_ = WIFEXITED(wstatus) ? "exited with status " + std::to_string(WEXITSTATUS(wstatus))
                                  : "ended by signal " + std::to_string(WTERMSIG(wstatus));
    if (const std::string said = lastLine(); !said.empty()) failure_ += ": " + said;
    return false;
  }
  std::string describe() const override { return "|" + command_; }
  std::string failure() const override { return failure_; }

 private:
  // The last line the program wrote, without its line end.
  std::string lastLine() const {
    if (outputFd_ < 0) return {};
    const off_t size = ::lseek(outputFd_, 0, SEEK_END);
    constexpr off_t kTail = 512;
    const off_t from = size > kTail ? size - kTail : 0;
    std::string tail(static_cast<size_t>(size - from), '\0');
    const ssize_t got = ::pread(outputFd_, tail.data(), tail.size(), from);
    tail.resize(got > 0 ? static_cast<size_t>(got) : 0);
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' ')) tail.pop_back();
    const size_t start = tail.find_last_of('\n');
    return start == std::string::npos ? tail : tail.substr(start + 1);
  }

  pid_t pid_;
  int fd_;
  int outputFd_;
  std::string command_;
  bool failed_ = false;
  std::string failure_;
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

  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return nullptr;
  // The program only reads.
  ::shutdown(sockets[1], SHUT_WR);
  const int output = ::memfd_create("korvo-printer-program", MFD_CLOEXEC);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD}) sigaddset(&defaults, s);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(sockets[1]);
  if (rc != 0) {
    ::close(sockets[0]);
    if (output >= 0) ::close(output);
    return nullptr;
  }
  return std::make_unique<ProgramPort>(pid, sockets[0], output, command);
}

}  // namespace

std::string printerPortTarget(const Machine& machine, int port) {
  if (auto setting = machine.environment("KORVO_LPT" + std::to_string(port)); setting && !setting->empty())
    return *setting;
  const std::string usb = "/dev/usb/lp" + std::to_string(port - 1);
  struct stat st {};
  if (::stat(usb.c_str(), &st) == 0) return usb;
  return "/dev/lp" + std::to_string(port - 1);
}

std::unique_ptr<PrinterPort> openPrinterPort(const Machine& machine, int port) {
  if (port < 1 || port > 4) return nullptr;
  const std::string target = printerPortTarget(machine, port);
  if (target[0] == '|') return startProgram(machine, target.substr(1));
  // A plain file is made when missing; a device never is.
  const int create = target.starts_with("/dev/") ? 0 : O_CREAT;
  const int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | create, 0644);
  if (fd < 0) return nullptr;
  return std::make_unique<FilePort>(fd, target);
}

std::unique_ptr<PrinterPort> PrinterPortSink::openPort(int) { return nullptr; }

HostPrinterPorts::~HostPrinterPorts() {
  for (int port = 1; port <= 4; ++port) endPortOutput(port);
}

bool HostPrinterPorts::writePort(int port, std::string_view bytes) {
  if (port < 1 || port > 4) return false;
  Open& open = open_[static_cast<size_t>(port - 1)];
  if (!open.port && !open.failed) {
    open.port = openPrinterPort(machine_, port);
    if (!open.port) open.failed = true;
  }
  if (open.failed) return false;
  // DOS's printer device offers a byte the printer did not take once more,
  // then reports a write fault.
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t done = 0;
  bool refusedOnce = false;
  while (done < bytes.size()) {
    const PrintAnswer answer = open.port->print(data + done, bytes.size() - done);
    if ((answer.status & (lpt::kTimeOut | lpt::kIoError | lpt::kOutOfPaper)) == 0) {
      done += answer.bytes > 0 ? answer.bytes : 1;
      refusedOnce = false;
    } else if (refusedOnce) {
      open.failed = true;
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
  if (open.port) ok = open.port->close() && ok;
  open = Open{};
  return ok;
}

PrintAnswer ScriptedPrinterPort::print(const uint8_t* data, size_t n) {
  ++calls;
  uint8_t answer = afterwards;
  if (!statuses.empty()) {
    answer = statuses.front();
    statuses.pop_front();
  }
  if (n == 0) return {0, answer};
  offered += static_cast<char>(data[0]);
  return {1, answer};
}

}  // namespace platform
