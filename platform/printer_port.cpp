#include "platform/printer_port.h"
#include "platform/spawn_attributes.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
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

// A program fed on its standard input, a pipe. This end keeps a reader of
// the pipe open as well, so a program that ends without reading all of its
// input cannot make the data vanish: writes do not raise SIGPIPE, a full
// pipe whose program has ended refuses the bytes, and at the end whatever
// is left unread counts as lost. The program's own output goes into a
// memory file: it must not draw over the screen, and its last line
// explains a failure.
class ProgramPort final : public PrinterPort {
 public:
  ProgramPort(pid_t pid, int fd, int readerFd, int outputFd, std::string command)
      : pid_(pid), fd_(fd), readerFd_(readerFd), outputFd_(outputFd), command_(std::move(command)) {}
  ~ProgramPort() override {
    close();
    if (outputFd_ >= 0) ::close(outputFd_);
  }

  PrintAnswer print(const uint8_t* data, size_t n) override {
    size_t done = 0;
    while (fd_ >= 0 && done < n) {
      const ssize_t w = ::write(fd_, data + done, n - done);
      if (w > 0) {
        done += static_cast<size_t>(w);
      } else if (w < 0 && errno == EINTR) {
        continue;
      } else if (w < 0 && errno == EAGAIN && !programEnded()) {
        pollfd room{fd_, POLLOUT, 0};
        ::poll(&room, 1, 200);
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
    if (fd_ < 0) return failure_.empty() && !failed_;
    ::close(fd_);
    fd_ = -1;
    while (!ended_) {
      if (::waitpid(pid_, &waitStatus_, 0) == pid_) {
        ended_ = true;
      } else if (errno != EINTR) {
        failure_ = "lost track of the program";
        break;
      }
    }
    int unread = 0;
    if (::ioctl(readerFd_, FIONREAD, &unread) != 0) unread = 0;
    ::close(readerFd_);
    readerFd_ = -1;
    if (ended_ && !(WIFEXITED(waitStatus_) && WEXITSTATUS(waitStatus_) == 0)) {
      failure_ = WIFEXITED(waitStatus_) ? "exited with status " + std::to_string(WEXITSTATUS(waitStatus_))
                                        : "ended by signal " + std::to_string(WTERMSIG(waitStatus_));
      if (const std::string said = lastLine(); !said.empty()) failure_ += ": " + said;
    } else if (unread > 0) {
      failure_ = "ended without reading the last " + std::to_string(unread) + " bytes";
    }
    return failure_.empty() && !failed_;
  }
  std::string describe() const override { return "|" + command_; }
  std::string failure() const override { return failure_; }

 private:
  bool programEnded() {
    if (!ended_ && ::waitpid(pid_, &waitStatus_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }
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
  int readerFd_;
  int outputFd_;
  std::string command_;
  bool ended_ = false;
  int waitStatus_ = 0;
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

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return nullptr;
  // Room for a few raster rows at a time; the writing end never blocks.
  ::fcntl(pipeFds[1], F_SETPIPE_SZ, 1 << 20);
  ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
  const int output = ::memfd_create("korvo-printer-program", MFD_CLOEXEC);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  const ChildSpawnAttributes attributes;

  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, attributes.get(), argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    if (output >= 0) ::close(output);
    return nullptr;
  }
  return std::make_unique<ProgramPort>(pid, pipeFds[1], pipeFds[0], output, command);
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
  // A plain file is made when missing; a device never is (nothing is made
  // in the device folders, though a file in /dev/shm, memory, is a file).
  const std::string folder = target.substr(0, target.find_last_of('/') + 1);
  const bool deviceFolder = folder.starts_with("/dev/") && !folder.starts_with("/dev/shm/");
  const int create = deviceFolder ? 0 : O_CREAT;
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
