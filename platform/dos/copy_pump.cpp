/*
 * Moves a file's bytes in chunks into a file, a printer port, the console or nowhere, and tells
 * which DOS device a name means. A caller gets a target from one of the factory functions, gives
 * it to pump with an open file and then calls end() itself, because pump returns without doing so
 * on success and failure alike. Both put() and end() can report a failure, so a copy is complete
 * only when pump gives kCopied and end() gives true.
 */
#include "platform/dos/copy_pump.h"

#include <vector>

#include "platform/dos/dos_path.h"

namespace platform {
namespace {

constexpr int32_t kChunk = 32768;
constexpr size_t kMaxConsoleLine = 1024;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

class FileTarget final : public ByteTarget {
 public:
  explicit FileTarget(std::unique_ptr<File> file) : file_(std::move(file)) {}
  // A short write counts as a failure, and so does a missing file, for put() and end() alike.
  bool put(std::string_view bytes) override {
    const auto n = static_cast<int32_t>(bytes.size());
    return file_ && file_->write(bytes.data(), n) == n;
  }
  bool end() override { return file_ && file_->close(); }

 private:
  std::unique_ptr<File> file_;
};

class PortTarget final : public ByteTarget {
 public:
  PortTarget(PrinterPortSink* ports, int port) : ports_(ports), port_(port) {}
  bool put(std::string_view bytes) override { return ports_ && ports_->writePort(port_, bytes); }
  bool end() override { return ports_ && ports_->endPortOutput(port_); }

 private:
  PrinterPortSink* ports_;
  int port_;
};

class ConsoleTarget final : public ByteTarget {
 public:
  explicit ConsoleTarget(std::function<void(std::string_view)> showLine) : showLine_(std::move(showLine)) {}
  // line_ lasts from one call to the next, so a line cut by a chunk border is shown whole:
  // "ab\r\ncd" shows "ab" and keeps "cd" for later bytes or end().
  bool put(std::string_view bytes) override {
    for (const char c : bytes) {
      if (c == '\n' || line_.size() >= kMaxConsoleLine) {
        showLine_(line_);
        line_.clear();
      }
      if (c != '\n' && c != '\r') line_ += c;
    }
    return true;
  }
  bool end() override {
    // Text that ended in a newline leaves nothing here, so no extra empty line is shown.
    if (!line_.empty()) showLine_(line_);
    line_.clear();
    return true;
  }

 private:
  std::function<void(std::string_view)> showLine_;
  std::string line_;
};

class NulTarget final : public ByteTarget {
 public:
  bool put(std::string_view) override { return true; }
};

}  // namespace

// " lpt2: " loses its blanks and colon and gives port 2; LPT5 and LPT10 are no devices.
DosDevice dosDeviceOf(std::string_view name) {
  name = trimmed(name);
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  name = namePart(name);
  const std::string base = upperCase(name.substr(0, name.find('.')));
  if (base == "NUL") return {DosDevice::kNul, 0};
  if (base == "CON") return {DosDevice::kCon, 0};
  if (base == "PRN") return {DosDevice::kPrinter, 1};
  if (base.size() == 4 && base.compare(0, 3, "LPT") == 0 && base[3] >= '1' && base[3] <= '4')
    return {DosDevice::kPrinter, base[3] - '0'};
  return {};
}

std::string writeFaultText(int port) { return "Write fault error writing device LPT" + std::to_string(port); }

std::unique_ptr<ByteTarget> fileTarget(std::unique_ptr<File> file) {
  return std::make_unique<FileTarget>(std::move(file));
}
std::unique_ptr<ByteTarget> portTarget(PrinterPortSink* ports, int port) {
  return std::make_unique<PortTarget>(ports, port);
}
std::unique_ptr<ByteTarget> consoleTarget(std::function<void(std::string_view)> showLine) {
  return std::make_unique<ConsoleTarget>(std::move(showLine));
}
std::unique_ptr<ByteTarget> nulTarget() { return std::make_unique<NulTarget>(); }

// Chunks before a failure are already in the target, so the caller has to discard a partial
// result.
PumpOutcome pump(File& source, ByteTarget& target) {
  std::vector<char> buffer(kChunk);
  for (;;) {
    const int32_t n = source.read(buffer.data(), kChunk);
    if (n < 0) return PumpOutcome::kReadFailed;
    if (n == 0) return PumpOutcome::kCopied;
    if (!target.put(std::string_view(buffer.data(), static_cast<size_t>(n)))) return PumpOutcome::kWriteFailed;
  }
}

}  // namespace platform
