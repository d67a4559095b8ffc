#pragma once
// Where the printer data of a job go. Every byte of header, rows and
// trailer passes through OutputChannel::sendToOutput, one call per item.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class File;
}  // namespace platform

namespace printer {

// A destination for printer data: a file, the printer port, memory.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all n bytes; false when they could not all be written.
  virtual bool write(const uint8_t* data, size_t n) = 0;
  // Finishes the output; false when data could not be written.
  virtual bool close() { return true; }
  // A wait for a destination that took no data was stopped (Escape, a
  // signal): what did not go out is left, not lost.
  virtual bool stopped() const { return false; }
};

// Keeps every write as it came, so tests can check the bytes and where one
// write ends and the next begins.
class MemorySink final : public ByteSink {
 public:
  bool write(const uint8_t* data, size_t n) override;
  bool close() override;

  const std::vector<std::string>& writes() const { return writes_; }
  std::string bytes() const;
  bool closed() const { return closed_; }
  // Makes write number `index` (0-based) and every later one fail.
  void failFromWrite(size_t index) { failFrom_ = index; }

 private:
  std::vector<std::string> writes_;
  size_t failFrom_ = SIZE_MAX;
  size_t calls_ = 0;
  bool closed_ = false;
};

// Raw byte output into an open DOS file, written strictly in sequence.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(std::unique_ptr<platform::File> file);
  ~FileSink() override;
  bool write(const uint8_t* data, size_t n) override;
  bool close() override;

 private:
  static constexpr size_t kBufferBytes = 64 * 1024;
  bool flush();
  bool writeThrough(const uint8_t* data, size_t n);

  std::unique_ptr<platform::File> file_;
  std::vector<uint8_t> buffer_;
  bool failed_ = false;
  bool closed_ = false;
  bool closedWell_ = true;
};

constexpr std::string_view kTemporaryJobFile = "~Temp.rle";

// Where a job's data go: with more than one copy the temporary job file,
// with the side-by-side layout switched on; otherwise the output file
// asked for ("" means the printer port).
struct OutputTarget {
  std::string fileName;
  bool duplex = false;
};
OutputTarget chooseOutputTarget(std::string_view outputFile, int16_t copies, bool duplex);

class OutputChannel {
 public:
  explicit OutputChannel(ByteSink& sink) : sink_(&sink) {}

  // Appends the bytes to the destination as they are: no separator, length
  // or terminator. An empty string writes nothing.
  void sendToOutput(std::string_view bytes) {
    sendToOutput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  void sendToOutput(std::span<const uint8_t> bytes) { sendToOutput(bytes.data(), bytes.size()); }
  void sendToOutput(const uint8_t* data, size_t n);

  // Closes the destination; a failure counts like a failed write.
  void close();

  // Some data did not reach the destination: the job must not be reported
  // as done.
  bool failed() const { return failed_; }
  // The destination took no data and the wait for it was stopped; nothing
  // more is sent.
  bool stopped() const { return stopped_; }
  // Writes that did not reach the destination whole (a close that failed
  // not included): cheap to watch after every piece of the job.
  uint32_t failedWrites() const { return failedWrites_; }
  // Bytes handed to the destination so far.
  uint64_t bytesSent() const { return bytesSent_; }

 private:
  ByteSink* sink_;
  bool failed_ = false;
  bool stopped_ = false;
  bool closed_ = false;
  uint32_t failedWrites_ = 0;
  uint64_t bytesSent_ = 0;
};

}  // namespace printer
