/*
 * Serves reads and writes from one byte vector through a single position that seek sets and both
 * transfers advance. After close, transfers move nothing and seeks fail, but the bytes remain for
 * inspection.
 */
#include "tests/support/memory_file.h"

#include <algorithm>
#include <cstring>

namespace testing_support {

int32_t MemoryFile::read(void* destination, int32_t n) {
  ++readCalls_;
  if (closed_ || n <= 0) return 0;
  const auto available = static_cast<int64_t>(bytes_.size()) - position_;
  if (available <= 0) return 0;
  const auto count = static_cast<int32_t>(std::min<int64_t>(available, n));
  std::memcpy(destination, bytes_.data() + position_, static_cast<size_t>(count));
  position_ += count;
  return count;
}

int32_t MemoryFile::write(const void* source, int32_t n) {
  if (closed_ || n <= 0) return 0;
  const auto end = static_cast<size_t>(position_) + static_cast<size_t>(n);
  // Position 10 in a 4-byte file with n = 3 gives end 13, so bytes 4 to 9 become zeros before the
  // copy.
  if (end > bytes_.size()) bytes_.resize(end, 0);
  std::memcpy(bytes_.data() + position_, source, static_cast<size_t>(n));
  position_ += n;
  return n;
}

bool MemoryFile::seek(int32_t offset) {
  ++seekCalls_;
  if (closed_ || offset < 0) return false;
  position_ = offset;
  lastSeek_ = offset;
  return true;
}

int32_t MemoryFile::size() { return static_cast<int32_t>(bytes_.size()); }

bool MemoryFile::close() {
  closed_ = true;
  return true;
}

}  // namespace testing_support
