/*
 * Runs a child process with its standard output and standard error on two pipes, and serves the
 * output through one buffer. The constructor spawns the child; read, readLine and atEnd take from
 * the buffer and call fill when it is empty, and fill also collects error text while it waits.
 * finish, which the destructor calls too, closes the output, reaps the child and gathers its last
 * messages, so the exit status is known only after it.
 */
#include "platform/host/program_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/host/spawn_attributes.h"

extern char** environ;

namespace platform {
namespace {

constexpr size_t kBufferBytes = 256 * 1024;
constexpr size_t kErrorsKept = 4096;
constexpr int kWaitMilliseconds = 500;

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ProgramOutput::ProgramOutput(const std::vector<std::string>& words, StopCheck stopRequested)
    : stopRequested_(std::move(stopRequested)), buffer_(kBufferBytes) {
  if (words.empty()) {
    startError_ = "no program";
    return;
  }
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    startError_ = std::strerror(errno);
    return;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    startError_ = std::strerror(errno);
    ::close(out[0]), ::close(out[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 clears the close-on-exec flag on the copies, so the child keeps descriptors 1 and 2 but
  // none of the original pipe ends.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> argv;
  for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const ChildSpawnAttributes attributes;
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, attributes.get(), argv.data(), environ);
  // The write ends are closed here as well: while this process held one, the pipes would never
  // report their end.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]), ::close(err[1]);
  if (spawned != 0) {
    startError_ = std::strerror(spawned);
    ::close(out[0]), ::close(err[0]);
    return;
  }
  pid_ = pid;
  output_ = out[0];
  errorOutput_ = err[0];
}

ProgramOutput::~ProgramOutput() { finish(); }

// Reads once per call, because the pipe is blocking: call it only after poll has reported
// something.
void ProgramOutput::drainErrors() {
  if (errorOutput_ < 0) return;
  char chunk[1024];
  const ssize_t got = ::read(errorOutput_, chunk, sizeof chunk);
  if (got <= 0) {
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) closeIfOpen(errorOutput_);
    return;
  }
  errors_.append(chunk, static_cast<size_t>(got));
  // With 4000 bytes kept and 1024 new, the oldest 928 go.
  if (errors_.size() > kErrorsKept) errors_.erase(0, errors_.size() - kErrorsKept);
}

// Overwrites the buffer from its beginning, so it may be called only when start_ equals end_.
bool ProgramOutput::fill() {
  if (ended_ || output_ < 0) return false;
  for (;;) {
    if (stopRequested_ && stopRequested_()) return false;
    pollfd fds[2] = {{output_, POLLIN, 0}, {errorOutput_, POLLIN, 0}};
    const int ready = ::poll(fds, errorOutput_ >= 0 ? 2 : 1, kWaitMilliseconds);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    // Emptied even while only output is wanted; a child blocked on a full error pipe would never
    // write more output.
    if (errorOutput_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) drainErrors();
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t got = ::read(output_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A stop request leaves ended_ false, so finish then sends SIGTERM without the waiting time.
      ended_ = true;
      return false;
    }
    start_ = 0;
    end_ = static_cast<size_t>(got);
    return true;
  }
}

bool ProgramOutput::read(uint8_t* data, size_t n) {
  while (n > 0) {
    if (start_ == end_ && !fill()) return false;
    const size_t take = std::min(n, end_ - start_);
    std::memcpy(data, buffer_.data() + start_, take);
    start_ += take, data += take, n -= take;
  }
  return true;
}

bool ProgramOutput::readLine(std::string& line, size_t limit) {
  line.clear();
  for (;;) {
    if (start_ == end_ && !fill()) return false;
    const char c = static_cast<char>(buffer_[start_++]);
    if (c == '\n') return true;
    // A newline right after exactly `limit` bytes still completes the line; one more byte fails,
    // and that byte is already consumed.
    if (line.size() >= limit) return false;
    line += c;
  }
}

// May block until bytes arrive; they stay buffered for the next read.
bool ProgramOutput::atEnd() { return start_ == end_ && !fill(); }

int ProgramOutput::finish() {
  if (pid_ <= 0) return status_;
  // Closed before waiting, so that a child still writing fails instead of blocking on a full pipe.
  closeIfOpen(output_);
  int status = 0;
  const auto reap = [&](int options) {
    pid_t got;
    do got = ::waitpid(pid_, &status, options);
    while (got < 0 && errno == EINTR);
    return got;
  };
  // Up to a second (`tries` of 50 ms) for the program to end by itself.
  const auto waitFor = [&](int tries) {
    pid_t got = reap(WNOHANG);
    for (int i = 0; i < tries && got == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      got = reap(WNOHANG);
    }
    return got;
  };
  // A program whose output has ended may still be finishing (its messages,
  // its files): it is given the time to end before it is asked to.
  pid_t done = waitFor(ended_ ? 20 : 0);
  if (done == 0) {
    // Still running: the reader has stopped before it.
    ::kill(pid_, SIGTERM);
    done = waitFor(20);
    if (done == 0) {
      ::kill(pid_, SIGKILL);
      done = reap(0);
    }
  }
  // What it said last; a program of its own that keeps the pipe open is
  // not waited for.
  for (int i = 0; i < 10 && errorOutput_ >= 0; ++i) {
    pollfd fd = {errorOutput_, POLLIN, 0};
    if (::poll(&fd, 1, 100) > 0) drainErrors();
  }
  closeIfOpen(errorOutput_);
  // Later calls return the stored status and cannot signal a reused process id.
  pid_ = -1;
  if (done < 0) return status_ = -1;
  // A child killed by SIGKILL (9) gives 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  return status_;
}

}  // namespace platform
