#pragma once
// The source lines of a job read from its TIFF file: row r of the image
// with one seek and one read (readSourceLine).
#include <cstdint>

#include "converter/halftone/line_source.h"
#include "platform/dos/dos_drives.h"

namespace tiff {

class TiffLines final : public halftone::LineSource {
 public:
  TiffLines(platform::File& image, int32_t firstStripOffset, int16_t sourceWidth)
      : image_(image), firstStripOffset_(firstStripOffset), sourceWidth_(sourceWidth) {}

  size_t readRow(int32_t row, uint8_t* into, size_t bytes) override;

 private:
  platform::File& image_;
  const int32_t firstStripOffset_;
  const int16_t sourceWidth_;
};

}  // namespace tiff
