/*
 * Maps source pixels to printer dots. The scale factor comes first and feeds the rest: the output
 * size, the table of source cells a LineScaler builds once and copies through for each line, and
 * the step of a SourceRowCursor. The byte count per plane row from the output size then decides
 * how many copies fit across the paper. Unusable sizes come out as 0, not as an error.
 */
#include "converter/halftone/scaling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "helpers/size_text.h"

namespace halftone {

float computeScaleFactor(std::string_view scaleText, int16_t resolution, int32_t imageWidth, int32_t imageLength) {
  if (scaleText.empty()) return 1.0f;

  // The sides in inches (a length in cm or mm converted), or no size: a
  // part that is no length, or fewer than two sides, give the factor 0.
  const helpers::SizeReading reading = helpers::readSizeText(scaleText);
  if (!reading.valid()) return 0.0f;
  const std::array<float, 2> sides{static_cast<float>(reading.first), static_cast<float>(reading.second)};

  const float res = static_cast<float>(resolution);
  const float shortSide = res * std::min(sides[0], sides[1]);
  const float longSide = res * std::max(sides[0], sides[1]);
  const float shortImage = static_cast<float>(std::min(imageWidth, imageLength));
  const float longImage = static_cast<float>(std::max(imageWidth, imageLength));
  // The shorter side alone is tested, since the longer is at least as large; this keeps both
  // divisions below from dividing by zero.
  if (!(shortImage > 0.0f)) return 0.0f;

  const float r1 = longSide / longImage;
  const float r2 = shortSide / shortImage;
  // The smaller ratio keeps both sides inside the box: 10x20 inches at 300 for 3000 x 2000 gives
  // 6000 / 3000 = 2 and 3000 / 2000 = 1.5, so 1.5.
  const float factor = r1 <= r2 ? r1 : r2;
  if (!(factor > 0.0f) || !std::isfinite(factor)) return 0.0f;
  return factor;
}

OutputSize outputSize(int32_t imageWidth, int32_t imageLength, float scaleFactor) {
  OutputSize size;
  const float width = std::floor(static_cast<float>(imageWidth) * scaleFactor);
  const float length = std::floor(static_cast<float>(imageLength) * scaleFactor);
  // Held in range; a NaN becomes 0.
  size.outputWidth = width >= 32767.0f ? int16_t{32767} : width > 0.0f ? static_cast<int16_t>(width) : int16_t{0};
  // 2147483520 is the largest float below 2^31, so the cast cannot overflow.
  size.outputLength = length >= 2147483520.0f ? int32_t{2147483520} : length > 0.0f ? static_cast<int32_t>(length) : 0;
  size.planeRowBytes = static_cast<int16_t>(size.outputWidth / 8 + (size.outputWidth % 8 != 0 ? 1 : 0));
  return size;
}

LineScaler::LineScaler(int32_t sourceWidth, int32_t outputWidth, float scaleFactor) {
  const float step = 1.0f / scaleFactor;
  const int32_t lastCell = std::max(sourceWidth, int32_t{0});  // the spare cell
  sourceCells_.resize(static_cast<size_t>(std::max(outputWidth, int32_t{0})));
  float q = 0.0f;
  for (auto& cell : sourceCells_) {
    const float index = std::floor(q);
    // Compared as floats before the cast, so an infinite or NaN position takes the spare cell.
    cell = index < static_cast<float>(lastCell) ? static_cast<int32_t>(index) : lastCell;
    q += step;
  }
}

void LineScaler::scaleSourceLine(const CmykLine& source, CmykLine& scaled) const {
  const uint8_t* from = source.data();
  uint8_t* to = scaled.data();
  const size_t cells = std::min(sourceCells_.size(), static_cast<size_t>(std::max(scaled.width(), int32_t{0})));
  const auto lastCell = static_cast<int32_t>(source.cellCount() - 1);
  for (size_t i = 0; i < cells; ++i) {
    // Capped again, because the line passed in may be shorter than the width the table was built
    // for.
    const int32_t cell = std::min(sourceCells_[i], lastCell);
    std::memcpy(to + 4 * i, from + 4 * static_cast<size_t>(cell), 4);
  }
}

int32_t SourceRowCursor::row() const { return static_cast<int32_t>(std::floor(position_)); }

void SourceRowCursor::advance() {
  // Must come before the move, while row() still names the row just used.
  lastRow_ = row();
  position_ += step_;
}

int32_t printableDots(int16_t resolution, float printableInches) {
  return static_cast<int32_t>(std::nearbyint(static_cast<float>(resolution) * printableInches));
}

AcrossLayout layoutAcross(int16_t planeRowBytes, int16_t resolution, bool duplex, float printableInches) {
  AcrossLayout layout;
  const int32_t lineDots = 8 * static_cast<int32_t>(planeRowBytes);
  if (duplex && lineDots > 0) {
    const int32_t paper = printableDots(resolution, printableInches);
    const int32_t across = std::clamp(paper / lineDots, int32_t{0}, int32_t{32767});
    // One share more than the copies, so a margin also stays on the right: 200 bytes at 150 dpi
    // are 1600 dots, 3 copies, (5340 - 4800) / 4 = 135 dots, cut to 16 bytes.
    const int32_t gapDots = std::max((paper - across * lineDots) / (across + 1), int32_t{0});
    layout.acrossCount = static_cast<int16_t>(across);
    layout.gapBytes = across == 1 ? 0 : gapDots / 8;
  }
  layout.rasterWidth = layout.acrossCount * lineDots + layout.acrossCount * 8 * layout.gapBytes;
  return layout;
}

}  // namespace halftone
