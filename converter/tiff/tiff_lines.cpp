/*
 * Serves image rows through readSourceLine() and keeps the first failed read, so that failure()
 * can report it from another thread.
 */
#include "converter/tiff/tiff_lines.h"

#include <cassert>

#include "converter/tiff/tiff_reader.h"

namespace tiff {

size_t TiffLines::readRow(int32_t row, uint8_t* into, size_t bytes) {
  assert(bytes == 4 * static_cast<size_t>(sourceWidth_));
  (void)bytes;
  const int32_t got = readSourceLine(image_, firstStripOffset_, sourceWidth_, row, into);
  // A later failure must not rewrite failure_, which another thread may be copying.
  if (got < 0 && !failed_.load(std::memory_order_relaxed)) {
    failure_ = {row, image_.failure()};
    failed_.store(true, std::memory_order_release);
  }
  return got > 0 ? static_cast<size_t>(got) : 0;
}

std::optional<TiffLines::Failure> TiffLines::failure() const {
  if (!failed_.load(std::memory_order_acquire)) return std::nullopt;
  return failure_;
}

}  // namespace tiff
