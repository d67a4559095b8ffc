#pragma once
// One dithered row as PCL raster data: each plane cut, tiled side by side
// and trimmed, framed by plane in the family's plane order, repeated for
// the quality setting and sent in one write.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "converter/halftone/cmyk_line.h"
#include "converter/printer/output_channel.h"
#include "helpers/printer_model.h"

namespace printer {

struct PrinterFamily;

// The bytes without their trailing run of zero bytes.
std::span<const uint8_t> trimTrailingZeros(std::span<const uint8_t> bytes);

// Sees every raster row as it goes out: per ink, the plane's data bytes as
// sent (tiled, cut and trimmed; dots past their end are not printed).
class RasterRowObserver {
 public:
  virtual ~RasterRowObserver() = default;
  // One row, printed `repetitions` times; planes by ink, C M Y K.
  virtual void rowSent(const std::array<std::span<const uint8_t>, halftone::kInkCount>& planes,
                       int32_t repetitions) = 0;
};

class RasterRowWriter {
 public:
  // Fixed for the job; the row buffer is allocated here once.
  RasterRowWriter(helpers::PrinterModel printerModel, int16_t quality, int16_t acrossCount, int32_t gapBytes,
                  int32_t planeRowBytes);

  // The bytes of one row, all quality repetitions included (empty for an
  // unknown printer family; for a quality so large that they would pass
  // 4 MB, as many repetitions as fit). Valid until the next call.
  std::span<const uint8_t> rasterRow(const halftone::PlaneRows& planes);
  // Writes rasterRow with one sendToOutput (nothing when it is empty), and
  // shows it to the observer.
  void sendRasterRow(const halftone::PlaneRows& planes, OutputChannel& channel);
  // The observer of the rows sent (nullptr: none); it must outlive the writer's use.
  void setObserver(RasterRowObserver* observer) { observer_ = observer; }

 private:
  // Appends the plane's command and data; `sent` receives the data bytes.
  uint8_t* appendPlane(uint8_t* out, std::span<const uint8_t> plane, char terminator,
                       std::span<const uint8_t>& sent) const;

  static constexpr size_t kMaxBufferBytes = 4 * 1024 * 1024;
  const PrinterFamily* family_;  // nullptr: no printer data
  int32_t bufferedRepetitions_ = 1;
  int32_t repetitions_;
  int32_t acrossCount_;
  int32_t gapBytes_;
  int32_t cutBytes_;  // each plane without its last byte
  std::vector<uint8_t> buffer_;
  std::array<std::span<const uint8_t>, halftone::kInkCount> sent_;  // the planes' data in buffer_, by ink
  RasterRowObserver* observer_ = nullptr;
};

}  // namespace printer
