#include "platform/printer_port.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <vector>

#include "platform/machine.h"

extern char** environ;

namespace platform {
namespace {

size_t writeAll(int fd, const uint8_t* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  return done;
}

// A device or a plain file.
class FilePort final : public PrinterPort {
 public:
  FilePort(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~FilePort() override { close(); }
  size_t write(const uint8_t* data, size_t n) override {
    if (fd_ < 0) return 0;
    const size_t done = writeAll(fd_, data, n);
    if (done < n) failed_ = true;
    return done;
  }
  uint8_t status() override {
    return static_cast<uint8_t>(failed_ || fd_ < 0 ? lpt::kIoError | lpt::kTimeOut | lpt::kSelected
                                                   : lpt::kNotBusy | lpt::kSelected);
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
  int fd_;
  std::string path_;
  bool failed_ = false;
};

// A program fed on its standard input.
class ProgramPort final : public PrinterPort {
 public:
  ProgramPort(pid_t pid, int fd, std::string command) : pid_(pid), fd_(fd), command_(std::move(command)) {}
  ~ProgramPort() override { close(); }
  size_t write(const uint8_t* data, size_t n) override {
    if (fd_ < 0) return 0;
    const size_t done = writeAll(fd_, data, n);
    if (done < n) failed_ = true;
    return done;
  }
  uint8_t status() override {
    return static_cast<uint8_t>(failed_ ? lpt::kIoError | lpt::kTimeOut | lpt::kSelected
                                        : lpt::kNotBusy | lpt::kSelected);
  }
  bool close() override {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
      int wstatus = 0;
      while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
      }
      if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) failed_ = true;
    }
    return !failed_;
  }
  std::string describe() const override { return "|" + command_; }

 private:
  pid_t pid_;
  int fd_;
  std::string command_;
  bool failed_ = false;
};

std::unique_ptr<PrinterPort> startProgram(const std::string& command) {
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return nullptr;
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[0]);
  if (rc != 0) {
    ::close(pipeFds[1]);
    return nullptr;
  }
  // A print program that ends early must not kill the converter.
  signal(SIGPIPE, SIG_IGN);
  return std::make_unique<ProgramPort>(pid, pipeFds[1], command);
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
  if (target[0] == '|') return startProgram(target.substr(1));
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::make_unique<FilePort>(fd, target);
}

}  // namespace platform
