#pragma once
// One dithered row as PCL raster data: each plane cut, tiled side by side
// and trimmed, framed by plane in the family's plane order, repeated for
// the quality setting and sent in one write.
#include <cstdint>
#include <span>
#include <vector>

#include "converter/halftone/cmyk_line.h"
#include "converter/printer/output_channel.h"
#include "converter/driver/helpers/printer_model.h"

namespace printer {


// The gap (gapBytes zero bytes) followed by the plane, acrossCount times.
std::vector<uint8_t> tilePlaneRow(std::span<const uint8_t> plane, int16_t acrossCount, int32_t gapBytes);
// The bytes without their trailing run of zero bytes.
std::span<const uint8_t> trimTrailingZeros(std::span<const uint8_t> bytes);

class RasterRowWriter {
 public:
  // Fixed for the job; the row buffer is allocated here once.
  RasterRowWriter(helpers::PrinterModel printerModel, int16_t quality, int16_t acrossCount, int32_t gapBytes,
                  int32_t planeRowBytes);

  // The bytes of one row, all quality repetitions included (empty for an
  // unknown printer family; for a quality so large that they would pass
  // 4 MB, as many repetitions as fit). Valid until the next call.
  std::span<const uint8_t> rasterRow(const halftone::PlaneRows& planes);
  // Writes rasterRow with one sendToOutput (nothing when it is empty).
  void sendRasterRow(const halftone::PlaneRows& planes, OutputChannel& channel);

 private:
  uint8_t* appendPlane(uint8_t* out, std::span<const uint8_t> plane, char terminator) const;

  static constexpr size_t kMaxBufferBytes = 4 * 1024 * 1024;
  helpers::PrinterModel printerModel_;
  int32_t bufferedRepetitions_ = 1;
  int32_t repetitions_;
  int32_t acrossCount_;
  int32_t gapBytes_;
  int32_t cutBytes_;  // each plane without its last byte
  std::vector<uint8_t> buffer_;
};

}  // namespace printer
