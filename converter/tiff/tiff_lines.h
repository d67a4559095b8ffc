#pragma once
// The source lines of a job read from its TIFF file: row r of the image
// with one seek and one read (readSourceLine). A read the host fails
// leaves the row as it was and is remembered: the job must stop.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "converter/halftone/line_source.h"
#include "platform/dos/dos_file.h"

namespace tiff {

class TiffLines final : public halftone::LineSource {
 public:
  TiffLines(platform::File& image, int32_t firstStripOffset, int16_t sourceWidth)
      : image_(image), firstStripOffset_(firstStripOffset), sourceWidth_(sourceWidth) {}

  size_t readRow(int32_t row, uint8_t* into, size_t bytes) override;

  // The first row whose read failed, with what the host said; none while
  // every read worked. Safe to ask while another thread reads.
  struct Failure {
    int32_t row = 0;
    std::string why;
  };
  std::optional<Failure> failure() const;

 private:
  platform::File& image_;
  const int32_t firstStripOffset_;
  const int16_t sourceWidth_;
  Failure failure_;                  // written once, before failed_
  std::atomic<bool> failed_{false};  // release / acquire with failure_
};

}  // namespace tiff
