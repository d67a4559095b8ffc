#pragma once
// A host program whose standard output is read here as it comes: started
// without a shell (the program found on PATH, the words its arguments as
// they are), its standard input empty, its standard error kept (the last
// 4 KB) for a message. A reader that stops before the program has ended
// ends it: SIGTERM, and SIGKILL when it has not gone a second later.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class ProgramOutput {
 public:
  // Asked about twice a second while the program's output is awaited:
  // true stops the wait (and the read fails).
  using StopCheck = std::function<bool()>;

  ProgramOutput(const std::vector<std::string>& words, StopCheck stopRequested = {});
  ~ProgramOutput();
  ProgramOutput(const ProgramOutput&) = delete;
  ProgramOutput& operator=(const ProgramOutput&) = delete;

  // Whether the program runs; why not when it does not.
  bool started() const { return pid_ > 0; }
  const std::string& startError() const { return startError_; }

  // Exactly `n` bytes of its output; false when the output ends first, a
  // read fails or a stop is asked for.
  bool read(uint8_t* data, size_t n);
  // One line of its output (without the newline), at most `limit` bytes;
  // false as read.
  bool readLine(std::string& line, size_t limit);
  // Whether the output has ended (no more bytes will come).
  bool atEnd();

  // Ends the program if it still runs and waits for it: its exit status,
  // or 128 + the signal that ended it (-1 when it never ran).
  int finish();
  // The last of what it wrote on standard error.
  std::string errorText() const { return errors_; }

 private:
  // Fills the buffer from the program's output; false at its end.
  bool fill();
  void drainErrors();

  pid_t pid_ = -1;
  int output_ = -1, errorOutput_ = -1;
  std::string startError_;
  StopCheck stopRequested_;
  std::vector<uint8_t> buffer_;
  size_t start_ = 0, end_ = 0;
  bool ended_ = false;
  std::string errors_;
  int status_ = -1;
};

}  // namespace platform
