/*
 * Passes a row request on to readSourceLine and returns the bytes delivered, which may be fewer
 * than asked for.
 */
#include "converter/tiff/tiff_lines.h"

#include <cassert>

#include "converter/tiff/tiff_reader.h"

namespace tiff {

size_t TiffLines::readRow(int32_t row, uint8_t* into, size_t bytes) {
  assert(bytes == 4 * static_cast<size_t>(sourceWidth_));
  (void)bytes;
  const int32_t got = readSourceLine(image_, firstStripOffset_, sourceWidth_, row, into);
  return got > 0 ? static_cast<size_t>(got) : 0;
}

}  // namespace tiff
