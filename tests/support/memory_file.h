#pragma once
// A platform::File over bytes held in memory, for tests: reads, writes and
// seeks behave like a DOS file (a seek past the end is allowed, a read there
// delivers nothing, a write there fills the gap with zeros), and the calls
// are counted so that tests can check how a reader uses the file.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/dos/dos_file.h"

namespace testing_support {

class MemoryFile : public platform::File {
 public:
  MemoryFile() = default;
  explicit MemoryFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  int32_t read(void* destination, int32_t n) override;
  int32_t write(const void* source, int32_t n) override;
  // Refuses only negative offsets, as the host does.
  bool seek(int32_t offset) override;
  int32_t size() override;
  bool close() override;

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  int32_t position() const { return position_; }
  bool closed() const { return closed_; }

  // Calls made so far, and the offset of the last seek that was accepted.
  int readCalls() const { return readCalls_; }
  int seekCalls() const { return seekCalls_; }
  int32_t lastSeek() const { return lastSeek_; }

 private:
  std::vector<uint8_t> bytes_;
  int32_t position_ = 0;
  bool closed_ = false;
  int readCalls_ = 0;
  int seekCalls_ = 0;
  int32_t lastSeek_ = -1;
};

}  // namespace testing_support
