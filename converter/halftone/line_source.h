#pragma once
// Where a job's source lines come from: the TIFF file, a printer
// application's raster lines, memory in tests.
#include <cstddef>
#include <cstdint>

namespace halftone {

class LineSource {
 public:
  virtual ~LineSource() = default;
  // Copies source row `row` (source width x 4 bytes: C, M, Y, K per pixel,
  // 0 no ink, 255 full ink) into `into` and returns the bytes delivered.
  // Fewer than asked leave the rest of `into` as it was. Rows are asked for
  // in increasing order, each at most once; a job that reads ahead asks
  // from a thread of its own.
  virtual size_t readRow(int32_t row, uint8_t* into, size_t bytes) = 0;
};

}  // namespace halftone
