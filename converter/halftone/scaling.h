#pragma once
// From source pixels to printer dots: the scale factor of a size in inches,
// the output size, nearest-sample resampling along and across the lines,
// and the side-by-side layout of copies on the paper.
#include <cstdint>
#include <string_view>
#include <vector>

#include "converter/halftone/cmyk_line.h"

namespace halftone {

// Longest line the line buffers hold (a line of W + 1 cells of 4 bytes
// must fit in 65535 bytes).
constexpr int32_t kMaxLineWidth = 16382;

// Output dots per source pixel for a /S text as stored ("S36x48", letter
// included), the resolution and the source size. The text is cut at s, x,
// S, X and the double quote; of the first five parts, the first two whose
// number is above 0 are the sides in inches (or cm or mm with the unit
// after the number: helpers::readSizeText), matched long to long with the
// image, the image fitted inside. 1 for an empty text; 0 when the text is
// unusable (fewer than two sides, or a part that is no length), and also
// when the image has a zero side or the factor would not be a positive
// finite number.
float computeScaleFactor(std::string_view scaleText, int16_t resolution, int32_t imageWidth, int32_t imageLength);

struct OutputSize {
  int16_t outputWidth = 0;    // floor(imageWidth x factor), held in 0..32767
  int32_t outputLength = 0;   // floor(imageLength x factor), held at 0 or above
  int16_t planeRowBytes = 0;  // ceil(outputWidth / 8)
};
OutputSize outputSize(int32_t imageWidth, int32_t imageLength, float scaleFactor);

// Nearest-sample copying along a line: output cell i takes source cell
// floor(q), q running from 0 in steps of 1 / factor summed in single
// precision. The source cells are worked out once per job.
class LineScaler {
 public:
  LineScaler(int32_t sourceWidth, int32_t outputWidth, float scaleFactor);
  // Fills cells 0..W-1 of the scaled line; cell W stays as it is (0).
  // A running position that drifts past the source's last pixel takes the
  // spare (blank) cell of the source line rather than reading beyond it.
  void scaleSourceLine(const CmykLine& source, CmykLine& scaled) const;
  const std::vector<int32_t>& sourceCells() const { return sourceCells_; }

 private:
  std::vector<int32_t> sourceCells_;
};

// Chooses the source row of each computed output row: floor of a running
// position that starts at 0 and grows by quality / factor (single
// precision) per computed row. A row is read only when it is past the last
// one read; otherwise the scaled line of the last one serves again.
class SourceRowCursor {
 public:
  SourceRowCursor(int16_t quality, float scaleFactor) : step_(static_cast<float>(quality) / scaleFactor) {}

  // floor(position): the source row for the row being computed.
  int32_t row() const;
  // The row has not been read yet (it lies past the last row read).
  bool needsRead() const { return row() > lastRow_; }
  // After the row: remember it as read and move the position on.
  void advance();

  float position() const { return position_; }
  float step() const { return step_; }

 private:
  float position_ = 0.0f;
  int32_t lastRow_ = -1;
  float step_;
};

// The printable width of Korvo's paper: 35.6 inches (of 36).
constexpr float kPrintableInches = 35.6f;

// Printable width of the paper in dots: nearest integer to resolution x
// printableInches in single precision (2670, 5340, 10680 at 75, 150, 300
// for Korvo's 35.6 inches).
int32_t printableDots(int16_t resolution, float printableInches = kPrintableInches);

struct AcrossLayout {
  int16_t acrossCount = 1;  // copies of the image side by side
  int32_t gapBytes = 0;     // zero bytes before each copy in a plane row
  int32_t rasterWidth = 0;  // raster width in dots announced to the printer
};

// Without duplex one copy at the left edge; with it as many copies of
// 8 x planeRowBytes dots as fit the printable width, with equal gaps before
// each (0 copies when one does not fit). A line of no bytes gets one copy;
// counts that would be negative (a negative resolution) are held at 0.
AcrossLayout layoutAcross(int16_t planeRowBytes, int16_t resolution, bool duplex,
                          float printableInches = kPrintableInches);

}  // namespace halftone
