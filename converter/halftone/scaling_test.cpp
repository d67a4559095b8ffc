/*
 * Checks the scaling arithmetic mostly through tables of inputs and hand-worked results, with the
 * failing row's inputs in the message. The resampling tests compare the LineScaler's cell table
 * with literal lists or with a separately summed position, then copy a real line through it. The
 * cursor and layout tests follow the order of calls and the defaults that a job would use. Results
 * are compared exactly, floats included, so a change in precision or in the order of operations
 * can show up here.
 */
#include "converter/halftone/scaling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halftone {
namespace {

// Turning the text or the image by a quarter leaves the factor at 4.8, because sides are paired by
// length and not by position. An empty text gives 1, while an unusable one gives 0, so callers can
// tell the two apart.
TEST(ComputeScaleFactor, FitsTheRequestedBoxLongSideToLongSide) {
  struct Case {
    std::string_view text;
    int16_t resolution;
    int32_t width, length;
    float factor;
  };
  // clang-format off
  const Case cases[] = {
      {"S36x48", 300, 3000, 2000, 4.8f},  // r1 = 14400 / 3000, r2 = 10800 / 2000 = 5.4
      {"S48x36", 300, 3000, 2000, 4.8f},
      {"S48X36", 300, 2000, 3000, 4.8f},
      {"s36\"x48\"", 300, 3000, 2000, 4.8f},
      {"S10x10x99", 150, 3000, 1500, 0.5f},  // a third number is ignored
      {"S 10 x 5", 100, 2000, 1000, 0.5f},   // blanks before the numbers
      {"S20x20", 75, 1500, 1500, 1.0f},
      {"", 300, 3000, 2000, 1.0f},           // no /S
      {"S36", 300, 3000, 2000, 0.0f},
      {"S0x10", 300, 3000, 2000, 0.0f},
      {"SX", 300, 3000, 2000, 0.0f},
      {"Sxx10x20", 300, 3000, 2000, 1.5f},   // parts 4 and 5
      {"Sxxx10x20", 300, 3000, 2000, 0.0f},  // only the first five parts count
      {"S36x48", 300, 0, 2000, 0.0f},         // an image without width
      {"S36x48", -300, 3000, 2000, 0.0f},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Exact equality holds because a single-precision division rounds to the nearest float, which
    // is also what a literal such as 4.8f is.
    EXPECT_EQ(computeScaleFactor(c.text, c.resolution, c.width, c.length), c.factor)
        << c.text << " at " << c.resolution << " for " << c.width << " x " << c.length;
  }
}

// The rows cover both ends of the range: a 1-pixel side at 0.5 floors to 0 dots and 0 bytes, and
// 16382 x 1000 is held at 32767 dots, which still need 4096 bytes. The length of that last row, 10
// x 1000, passes unheld. Nine dots show the byte count rounding up to 2.
TEST(OutputSize, IsTheFloorOfTheSinglePrecisionProducts) {
  struct Case {
    int32_t width, length;
    float factor;
    int16_t outputWidth;
    int32_t outputLength;
    int16_t planeRowBytes;
  };
  const Case cases[] = {
      {3000, 2000, 4.8f, 14400, 9600, 1800},
      {3000, 2000, 1.0f, 3000, 2000, 375},
      {2999, 1, 1.0f, 2999, 1, 375},
      {9, 9, 1.0f, 9, 9, 2},
      {8, 8, 1.0f, 8, 8, 1},
      {1, 1, 1.0f, 1, 1, 1},
      {3, 3, 0.5f, 1, 1, 1},
      {1, 1, 0.5f, 0, 0, 0},
      {16382, 10, 1000.0f, 32767, 10000, 4096},  // held at the 16-bit end
  };
  for (const auto& c : cases) {
    const OutputSize size = outputSize(c.width, c.length, c.factor);
    EXPECT_EQ(size.outputWidth, c.outputWidth) << c.width << " x " << c.factor;
    EXPECT_EQ(size.outputLength, c.outputLength) << c.length << " x " << c.factor;
    EXPECT_EQ(size.planeRowBytes, c.planeRowBytes) << c.width << " x " << c.factor;
  }
}

// The expected cells, computed with the same single-precision additions as the LineScaler
// constructor but without its cap, so the result may run past the source width.
std::vector<int32_t> runningSumCells(int32_t outputWidth, float factor) {
  std::vector<int32_t> cells;
  const float step = 1.0f / factor;
  float q = 0.0f;
  for (int32_t i = 0; i < outputWidth; ++i, q += step) cells.push_back(static_cast<int32_t>(std::floor(q)));
  return cells;
}

TEST(LineScaler, TakesTheNearestSampleOfARunningPosition) {
  // A factor of 0.5 makes the step 2, which skips every other pixel; a factor of 2 makes it 0.5,
  // so the positions 0, 0.5, 1, 1.5 floor to 0, 0, 1, 1.
  EXPECT_EQ(LineScaler(8, 4, 0.5f).sourceCells(), (std::vector<int32_t>{0, 2, 4, 6}));
  EXPECT_EQ(LineScaler(3, 6, 2.0f).sourceCells(), (std::vector<int32_t>{0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(LineScaler(5, 5, 1.0f).sourceCells(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  // The position is summed, not multiplied: 1 / 0.3 added 30 times.
  const float factor = 0.3f;
  const OutputSize size = outputSize(1000, 1, factor);
  EXPECT_EQ(LineScaler(1000, size.outputWidth, factor).sourceCells(), runningSumCells(size.outputWidth, factor));
}

TEST(LineScaler, APositionDriftingPastTheSourceTakesTheSpareCell) {
  // Summed in single precision, the position of a slight reduction of a
  // 16382-pixel line ends past the spare cell 16382.
  const float factor = 0.857959f;
  const OutputSize size = outputSize(16382, 1, factor);
  const std::vector<int32_t> running = runningSumCells(size.outputWidth, factor);
  // Proves that the chosen factor really drifts past the spare cell; without that the comparison
  // below would pass without exercising the cap.
  ASSERT_EQ(running.back(), 16383);
  const LineScaler scaler(16382, size.outputWidth, factor);
  const std::vector<int32_t>& cells = scaler.sourceCells();
  // Stops the test on a mismatch, as the loop indexes both vectors by the same i.
  ASSERT_EQ(cells.size(), running.size());
  // Up to the cap the table must equal the plain running sum, so the cap may change nothing but
  // the drifted end.
  for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i], std::min(running[i], 16382)) << i;
}

TEST(LineScaler, CopiesWholeCellsAndLeavesTheSpareCellZero) {
  // Each ink starts at its own ten, so a byte taken from the wrong ink or the wrong pixel gives a
  // different value.
  CmykLine source(4);
  for (int32_t i = 0; i < 4; ++i)
    source.setCell(i, static_cast<uint8_t>(10 + i), static_cast<uint8_t>(20 + i), static_cast<uint8_t>(30 + i),
                   static_cast<uint8_t>(40 + i));
  CmykLine scaled(8);
  LineScaler(4, 8, 2.0f).scaleSourceLine(source, scaled);
  for (int32_t i = 0; i < 8; ++i) {
    // With a step of 0.5, output cell i comes from source cell i / 2: cell 5 takes source cell 2,
    // cyan 12 and black 42.
    EXPECT_EQ(scaled.at(i, kCyan), 10 + i / 2);
    EXPECT_EQ(scaled.at(i, kBlack), 40 + i / 2);
  }
  // Cell 8 is the spare one after the 8 output cells; the table has 8 entries, so the copy stops
  // before it.
  EXPECT_EQ(scaled.cellValue(8), 0u);
}

TEST(SourceRowCursor, ReadsEachNeededRowOnceAndReusesItWhenEnlarging) {
  struct Case {
    int16_t quality;
    float factor;
    std::vector<int32_t> rows;
    std::vector<bool> reads;
  };
  // In the last row the step is 3 / 2 = 1.5: the positions 0, 1.5, 3, 4.5 floor to 0, 1, 3, 4, so
  // source row 2 is passed over and never read.
  const Case cases[] = {
      {1, 1.0f, {0, 1, 2, 3}, {true, true, true, true}},
      {2, 1.0f, {0, 2, 4, 6}, {true, true, true, true}},
      {1, 2.0f, {0, 0, 1, 1, 2}, {true, false, true, false, true}},
      {1, 0.5f, {0, 2, 4}, {true, true, true}},
      {3, 2.0f, {0, 1, 3, 4}, {true, true, true, true}},
  };
  for (const auto& c : cases) {
    SourceRowCursor cursor(c.quality, c.factor);
    for (size_t i = 0; i < c.rows.size(); ++i) {
      // Row and read flag are checked before advance(), which records the row as read and moves
      // the position.
      EXPECT_EQ(cursor.row(), c.rows[i]) << "quality " << c.quality << " factor " << c.factor << " row " << i;
      EXPECT_EQ(cursor.needsRead(), c.reads[i]) << "quality " << c.quality << " factor " << c.factor << " row " << i;
      cursor.advance();
    }
  }
}

// The raster width counts a gap before each copy but not the margin after the last: 3 x 3000 + 3 x
// 8 x 52 = 10248. When nothing fits, the divisor is 1 and the whole paper becomes the gap, 10680 /
// 8 = 1335 bytes, yet the raster width is 0.
TEST(LayoutAcross, PlacesAsManyCopiesAsFitWithEqualGaps) {
  struct Case {
    int16_t planeRowBytes, resolution;
    bool duplex;
    int16_t acrossCount;
    int32_t gapBytes, rasterWidth;
  };
  // clang-format off
  const Case cases[] = {
      {375, 300, true, 3, 52, 10248},   // 3000 dots: gap 420 dots
      {625, 300, true, 2, 28, 10448},   // 5000 dots
      {375, 300, false, 1, 0, 3000},
      {1375, 300, true, 0, 1335, 0},    // 11000 dots do not fit
      {1000, 300, true, 1, 0, 8000},    // one copy: no gap
      {100, 75, true, 3, 8, 2592},      // 800 dots: gap (2670 - 2400) / 4 = 67 dots
      {0, 300, true, 1, 0, 0},          // no dots at all
      {250, -300, true, 0, 0, 0},       // nonsense resolution: nothing fits
  };
  // clang-format on
  for (const auto& c : cases) {
    // Leaves the printable width at its default, so these rows depend on kPrintableInches.
    const AcrossLayout layout = layoutAcross(c.planeRowBytes, c.resolution, c.duplex);
    EXPECT_EQ(layout.acrossCount, c.acrossCount) << c.planeRowBytes << " at " << c.resolution;
    EXPECT_EQ(layout.gapBytes, c.gapBytes) << c.planeRowBytes << " at " << c.resolution;
    EXPECT_EQ(layout.rasterWidth, c.rasterWidth) << c.planeRowBytes << " at " << c.resolution;
  }
  EXPECT_EQ(printableDots(75), 2670);
  EXPECT_EQ(printableDots(150), 5340);
  EXPECT_EQ(printableDots(300), 10680);
  // A 60-inch printer: 59.6 inches printable, so 5000 dots fit three times
  // (gap (17880 - 15000) / 4 = 720 dots, 90 bytes).
  EXPECT_EQ(printableDots(300, 59.6f), 17880);
  const AcrossLayout wide = layoutAcross(625, 300, true, 59.6f);
  EXPECT_EQ(wide.acrossCount, 3);
  EXPECT_EQ(wide.gapBytes, 90);
  // 17160 dots, which leaves 720 of the 17880 as the right margin, the same as each gap.
  EXPECT_EQ(wide.rasterWidth, 3 * 5000 + 3 * 8 * 90);
}

}  // namespace
}  // namespace halftone
