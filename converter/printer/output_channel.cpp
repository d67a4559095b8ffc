#include "converter/printer/output_channel.h"

#include <algorithm>

#include "platform/dos/dos_file.h"

namespace printer {

bool MemorySink::write(const uint8_t* data, size_t n) {
  const bool ok = calls_++ < failFrom_;
  if (ok) writes_.emplace_back(reinterpret_cast<const char*>(data), n);
  return ok;
}

bool MemorySink::close() {
  closed_ = true;
  return true;
}

std::string MemorySink::bytes() const {
  std::string all;
  for (const auto& w : writes_) all += w;
  return all;
}

FileSink::FileSink(std::unique_ptr<platform::File> file) : file_(std::move(file)) {}

FileSink::~FileSink() { close(); }

bool FileSink::write(const uint8_t* data, size_t n) {
  if (!file_ || failed_ || closed_) return false;
  // Small writes are gathered, so a job costs a system call per 64 KB
  // rather than one per row.
  if (buffer_.size() + n <= kBufferBytes) {
    buffer_.insert(buffer_.end(), data, data + n);
    return true;
  }
  if (!flush()) return false;
  if (n <= kBufferBytes) {
    buffer_.assign(data, data + n);
    return true;
  }
  return writeThrough(data, n);
}

bool FileSink::writeThrough(const uint8_t* data, size_t n) {
  // DOS writes take 32-bit counts; a larger string goes in pieces.
  constexpr size_t kPiece = size_t{1} << 30;
  while (n > 0) {
    const auto piece = static_cast<int32_t>(std::min(n, kPiece));
    if (file_->write(data, piece) != piece) {
      failed_ = true;
      return false;
    }
    data += piece;
    n -= static_cast<size_t>(piece);
  }
  return true;
}

bool FileSink::flush() {
  if (buffer_.empty()) return !failed_;
  const bool ok = writeThrough(buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

bool FileSink::close() {
  if (!file_) return !failed_;
  if (closed_) return closedWell_;
  closed_ = true;
  const bool flushed = flush();
  // The file object lives on with the sink: a job's file is put in place
  // (or removed) after it is closed.
  closedWell_ = file_->close() && flushed;
  return closedWell_;
}

OutputTarget chooseOutputTarget(std::string_view outputFile, int16_t copies, bool duplex) {
  if (copies > 1) return {std::string(kTemporaryJobFile), true};
  return {std::string(outputFile), duplex};
}

void OutputChannel::sendToOutput(const uint8_t* data, size_t n) {
  if (n == 0 || stopped_) return;
  if (closed_ || !sink_->write(data, n)) {
    if (!closed_ && sink_->stopped()) {
      stopped_ = true;
      return;
    }
    failed_ = true;
    ++failedWrites_;
    return;
  }
  bytesSent_ += n;
}

void OutputChannel::close() {
  if (closed_) return;
  closed_ = true;
  if (!sink_->close()) {
    if (sink_->stopped()) stopped_ = true;
    else failed_ = true;
  }
}

}  // namespace printer
