/*
 * Checks the ditherer in two ways: small cases with hand-worked numbers for the threshold, shares,
 * scan direction, carried errors and noise index, and a comparison with a plain reference on
 * photo-like lines. Most small cases use a Rig, which owns the tables, the ditherer, both lines
 * and the planes. A test fills the lines, may set the state, calls row() and then reads the
 * planes, the state and the next line.
 */
#include "converter/halftone/dither.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace halftone {
namespace {

// Tables at gamma 1 and brightness 1 with the identity colour table; the
// noise is set to 0 unless a test needs it.
ToneTables plainTables(int32_t width, bool withNoise = false) {
  // Gamma 1 and brightness 1 keep the arithmetic simple enough to follow by hand: the cases below
  // count on ink byte 129 having level 129.
  ToneTables tables = buildToneTables(1.0f, 1.0f, width, ColorTable::identity());
  // Overwritten, not emptied: the ditherer requires the table to keep its full length.
  if (!withNoise) std::fill(tables.noise.begin(), tables.noise.end(), int16_t{0});
  return tables;
}

// The ditherer keeps a reference to the tables, so tables must stay declared before it: members
// are built in that order and destroyed in reverse.
struct Rig {
  explicit Rig(int32_t width, bool withNoise = false)
      : tables(plainTables(width, withNoise)),
        ditherer(tables, width),
        current(width),
        next(width),
        planes((width + 7) / 8) {}
  void row() { ditherer.ditherRow(current, next, planes); }

  ToneTables tables;
  Ditherer ditherer;
  CmykLine current, next;
  PlaneRows planes;
};

TEST(Dither, BlankLineGivesBlankPlanesAndClearsTheCarriedErrors) {
  Rig rig(20, true);
  // All of these must be gone after the row: a white pixel drops the carried error instead of
  // passing it on, and the noise gives it no dot.
  rig.ditherer.state().carried = {100, -50, 7, 1};
  for (int32_t i = 0; i <= 20; ++i) rig.next.setCell(i, 1, 2, 3, static_cast<uint8_t>(i));
  const CmykLine before = rig.next;
  rig.row();
  for (int ink = 0; ink < kInkCount; ++ink)
    for (uint8_t b : rig.planes.plane(ink)) EXPECT_EQ(b, 0);
  EXPECT_EQ(rig.ditherer.state().carried, (std::array<int16_t, 4>{0, 0, 0, 0}));
  // White pixels use up noise entries too: 20 - 1 visits move the index from 0 to 19.
  EXPECT_EQ(rig.ditherer.state().noiseIndex, 19);
  for (int32_t i = 0; i <= 20; ++i) {
    EXPECT_EQ(rig.next.cellValue(i), before.cellValue(i));
    EXPECT_EQ(rig.current.cellValue(i), before.cellValue(i));  // next became current
  }
}

TEST(Dither, ThresholdDeadZoneAndSharesOfOnePixel) {
  // Width 2: only cell 1 is visited; behind is cell 0, ahead cell 2.
  struct Case {
    uint8_t byte;
    int16_t carriedIn;
    bool dot;
    int16_t carriedOut;
    std::array<uint8_t, 3> next;  // cells 0, 1, 2 of the next line, from 100 each
  };
  // clang-format off
  const Case cases[] = {
      {129, 0, true, -126, {76, 61, 92}},   // e = -126: -24, -39, -8
      {128, 0, false, 128, {124, 140, 108}}, // e = 128: 24, 40, 8
      {255, 0, true, 0, {100, 100, 100}},
      {9, 0, false, 0, {100, 100, 100}},     // dead zone
      {10, 0, false, 10, {102, 103, 101}},   // 1.875, 3.125, 0.625
      {20, -128, false, -36, {93, 89, 98}},  // v = 20 - 56: a negative error passes on
      {60, -128, false, 0, {100, 100, 100}}, // v = 4: dead zone
      {100, 128, true, -99, {81, 69, 94}},   // v = 100 + 56 = 156
  };
  // clang-format on
  for (const auto& c : cases) {
    // A fresh rig for each case starts at row 0, which runs left to right; on a third row cells 0
    // and 2 would swap their shares.
    Rig rig(2);
    rig.ditherer.state().carried[kCyan] = c.carriedIn;
    rig.current.setCell(1, c.byte, 0, 0, 0);
    // Starting from 100 leaves room for shares of either sign without reaching 0 or 255: error -99
    // gives 100 - 19, 100 - 31 and 100 - 6.
    for (int32_t i = 0; i <= 2; ++i) rig.next.setCell(i, 100, 0, 0, 0);
    rig.row();
    EXPECT_EQ(rig.planes.dot(kCyan, 1), c.dot) << int{c.byte};
    EXPECT_EQ(rig.ditherer.state().carried[kCyan], c.carriedOut) << int{c.byte};
    for (int32_t i = 0; i <= 2; ++i) EXPECT_EQ(rig.next.at(i, kCyan), c.next[static_cast<size_t>(i)]) << int{c.byte};
    // The other inks are 0 in a pixel that is not white, so this also shows that cyan's error does
    // not leak into magenta.
    EXPECT_EQ(rig.ditherer.state().carried[kMagenta], 0);
  }
}

TEST(Dither, SharesAreClampedToAByte) {
  Rig rig(2);
  // Cyan goes from 250 to 260 and is held at 255; magenta is a dot, 223 - 255 = -32, and goes from
  // 3 to -7, held at 0.
  rig.current.setCell(1, 32, 223, 0, 0);  // cyan e = 32, magenta e = -32: below gets +10 / -10
  rig.next.setCell(1, 250, 3, 0, 0);
  rig.row();
  EXPECT_EQ(rig.next.at(1, kCyan), 255);
  EXPECT_EQ(rig.next.at(1, kMagenta), 0);
  EXPECT_TRUE(rig.planes.dot(kMagenta, 1));
}

TEST(Dither, EveryThirdRowRunsRightToLeftWithMirroredNeighbours) {
  // A single pixel of error 128 at cell 2 of 4: 24 behind, 40 below, 8 ahead.
  Rig rig(4);
  for (int row = 1; row <= 9; ++row) {
    // Both lines are cleared for each row, because row() has copied the last shares into current.
    // The white cells at 1 and 3 also clear the carried error, so each row sees exactly 128 at
    // cell 2.
    rig.current.clear();
    rig.next.clear();
    rig.current.setCell(2, 128, 0, 0, 0);
    rig.row();
    // Rows count from 1 here, so rows 3, 6 and 9 are the ditherer's 0-based rows 2, 5 and 8.
    const bool reversed = row % 3 == 0;
    EXPECT_EQ(rig.next.at(1, kCyan), reversed ? 8 : 24) << "row " << row;
    EXPECT_EQ(rig.next.at(2, kCyan), 40) << "row " << row;
    EXPECT_EQ(rig.next.at(3, kCyan), reversed ? 24 : 8) << "row " << row;
  }
}

TEST(Dither, TheLastPixelsErrorEntersTheNextRowsFirstPixel) {
  Rig rig(3);
  rig.current.setCell(2, 128, 0, 0, 0);  // row 1 visits cells 1 (white) and 2
  rig.next.setCell(1, 100, 0, 0, 0);
  rig.row();
  // Cell 2 is the last visited and has no successor in its row, so its whole error stays in the
  // state; the next row takes the share 56 of it.
  EXPECT_EQ(rig.ditherer.state().carried[kCyan], 128);
  EXPECT_EQ(rig.current.at(1, kCyan), 124);  // 100 plus the share behind
  // Clears only the line that will receive shares; current holds its own copy with the 124.
  rig.next.clear();
  rig.row();  // cell 1: 124 + 56 is a dot
  EXPECT_TRUE(rig.planes.dot(kCyan, 1));
}

TEST(Dither, NoiseIndexRunsAcrossRowsAndWrapsAfterWidthPlusTwenty) {
  ToneTables tables = plainTables(2);
  // Has to come before the ditherer is made, which copies the noise into its own table. Rig builds
  // both at once and leaves no moment for this, hence the struct below. Width 2 has 23 entries, so
  // 22 is the last.
  tables.noise[22] = 5;
  struct {
    Ditherer ditherer;
    CmykLine current, next;
    PlaneRows planes;
    void row() { ditherer.ditherRow(current, next, planes); }
  } rig{Ditherer(tables, 2), CmykLine(2), CmykLine(2), PlaneRows(1)};
  rig.current.setCell(1, 124, 0, 0, 0);
  rig.ditherer.state().noiseIndex = 21;
  rig.row();
  EXPECT_FALSE(rig.planes.dot(kCyan, 1));
  EXPECT_EQ(rig.ditherer.state().noiseIndex, 22);

  rig.current.setCell(1, 124, 0, 0, 0);
  // Without this the 124 carried over from the row before would push the pixel past 128 by itself,
  // and the dot would say nothing about the noise.
  rig.ditherer.state().carried = {};
  rig.row();  // 124 + N[22] = 129
  EXPECT_TRUE(rig.planes.dot(kCyan, 1));
  EXPECT_EQ(rig.ditherer.state().noiseIndex, 0);

  // One noise entry per visited cell, white or not: W - 1 per row.
  Rig wide(10);
  wide.row();
  wide.row();
  EXPECT_EQ(wide.ditherer.state().noiseIndex, 18);
  wide.row();
  EXPECT_EQ(wide.ditherer.state().noiseIndex, 27);
  wide.row();  // 28, 29, 30, then 0 to 5
  // (27 + 9) % 31 = 5, so the wrap falls in the middle of a row.
  EXPECT_EQ(wide.ditherer.state().noiseIndex, 5);
}

TEST(Dither, PixelZeroNeverGetsADot) {
  // Full ink everywhere: every visited pixel gets a dot, pixel 0 never.
  Rig rig(32, true);
  // Six rows take in two that run right to left, the third and the sixth, where pixel 0 lies past
  // the end of the scan instead of before its start.
  for (int row = 0; row < 6; ++row) {
    for (int32_t i = 0; i < 32; ++i) rig.next.setCell(i, 255, 255, 255, 255);
    rig.row();
    for (int ink = 0; ink < kInkCount; ++ink) {
      const auto plane = rig.planes.plane(ink);
      if (row == 0) {  // the first row of a job is the blank start line
        EXPECT_EQ(std::vector<uint8_t>(plane.begin(), plane.end()), std::vector<uint8_t>(4, 0));
      } else {
        // The leftmost pixel is the top bit of a byte, so 0x7F is a first byte in which only pixel
        // 0 has no dot.
        EXPECT_EQ(std::vector<uint8_t>(plane.begin(), plane.end()), (std::vector<uint8_t>{0x7F, 0xFF, 0xFF, 0xFF}))
            << "row " << row;
      }
    }
  }
}

// The diffusion written out as plainly as the rules read, to hold the fast
// loop to them on busy content. Errors outside -128..128 (gamma below 0.49
// only) are held at the ends of the share table and counted.
class ReferenceDither {
 public:
  ReferenceDither(const ToneTables& tables, int32_t width) : t_(tables), w_(width) {}

  // Dithers one row, adds the shares into next, copies next into current as ditherRow does, and
  // returns the four planes. Both vectors must hold W + 1 cells, since the last pixel has a
  // neighbour at cell W.
  std::vector<std::vector<uint8_t>> row(std::vector<uint8_t>& current, std::vector<uint8_t>& next) {
    bool reverse = false;
    if (++rowCounter_ == 3) {
      reverse = true;
      rowCounter_ = 0;
    }
    std::vector<std::vector<uint8_t>> planes(4, std::vector<uint8_t>(static_cast<size_t>((w_ + 7) / 8), 0));
    for (int32_t k = 0; k < w_ - 1; ++k) {
      const int32_t x = reverse ? w_ - 1 - k : 1 + k;
      const int32_t behind = reverse ? x + 1 : x - 1;
      const int32_t ahead = reverse ? x - 1 : x + 1;
      const auto at = [](int32_t cell, int ink) { return static_cast<size_t>(4 * cell + ink); };
      // Decided on the ink bytes, not on v: a white pixel gets no dot and gives no shares,
      // whatever the carried errors and the noise add up to.
      if (current[at(x, 0)] == 0 && current[at(x, 1)] == 0 && current[at(x, 2)] == 0 && current[at(x, 3)] == 0) {
        for (auto& c : carried_) c = 0;
      } else {
        for (int ink = 0; ink < 4; ++ink) {
          int16_t& c = carried_[static_cast<size_t>(ink)];
          const int v =
              t_.inkLevels(ink, current[at(x, ink)]) + t_.errorWeights(c, 0) + t_.noise[static_cast<size_t>(j_)];
          if (std::abs(v) <= 9) {
            c = 0;
            // Skips only this ink; the noise index below still moves on once per pixel, shared by
            // the four inks.
            continue;
          }
          int e = v;
          if (v > 128) {
            planes[static_cast<size_t>(ink)][static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
            e = v - 255;
          }
          // Counted before the clamp, which would hide it.
          if (e < -128 || e > 128) ++errorsOutOfRange;
          c = static_cast<int16_t>(std::clamp(e, -128, 128));
          const int32_t cells[3] = {behind, x, ahead};
          for (int n = 1; n <= 3; ++n) {
            uint8_t& b = next[at(cells[n - 1], ink)];
            // Held to a byte after each share, so the order of visits matters: 250 + 10 - 8 gives
            // 247 through the stop at 255, while 250 - 8 + 10 gives 252.
            b = static_cast<uint8_t>(std::clamp(b + t_.errorWeights(c, n), 0, 255));
          }
        }
      }
      j_ = static_cast<int16_t>(j_ == w_ + 20 ? 0 : j_ + 1);
    }
    current = next;
    return planes;
  }
  const std::array<int16_t, 4>& carried() const { return carried_; }
  int errorsOutOfRange = 0;

 private:
  const ToneTables& t_;
  int32_t w_;
  int16_t rowCounter_ = 0, j_ = 0;
  std::array<int16_t, 4> carried_{};
};

// Smooth gradients with grain and a few white patches, like a photograph.
void photoLine(std::mt19937& random, int row, CmykLine& line) {
  std::uniform_int_distribution<int> grain(-12, 12);
  for (int32_t x = 0; x < line.width(); ++x) {
    // Patches are 37 cells wide and move every 5 rows. At width 203, rows 0 to 4 are white in
    // cells 0 to 36, and rows 30 to 34 from cell 185 to the end.
    if ((x / 37 + row / 5) % 11 == 0) {
      line.setCell(x, 0, 0, 0, 0);
      continue;
    }
    const auto channel = [&](int base) { return static_cast<uint8_t>(std::clamp(base + grain(random), 0, 255)); };
    line.setCell(x, channel((x * 255) / line.width()), channel(128 + (row * 7) % 120 - 60),
                 channel(255 - (x * 200) / line.width()), channel((x + row) % 90));
  }
}

TEST(Dither, MatchesThePlainRulesOnPhotoLikeContent) {
  for (const auto loop : {Ditherer::Loop::kFastest, Ditherer::Loop::kPortable})
    for (float gamma : {1.0f, 0.49f, 3.5f, 0.1f, 0.01f, -1.0f, -0.05f}) {
      const int32_t width = 203;
      const ToneTables tables = buildToneTables(gamma, 1.0f, width, ColorTable::identity());
      Ditherer ditherer(tables, width, loop);
      ReferenceDither reference(tables, width);
      CmykLine current(width), next(width);
      // Reused for all rows without clearing, while the reference starts from zeroed planes: a
      // byte that the run failed to write would show up as a difference.
      PlaneRows planes((width + 7) / 8);
      std::vector<uint8_t> refCurrent(current.byteCount(), 0), refNext;
      std::mt19937 random(7);
      for (int row = 0; row < 40; ++row) {
        photoLine(random, row, next);
        // Copied before the dithering, because ditherRow adds its shares into next.
        refNext.assign(next.data(), next.data() + next.byteCount());
        ditherer.ditherRow(current, next, planes);
        const auto expected = reference.row(refCurrent, refNext);
        for (int ink = 0; ink < 4; ++ink) {
          const auto plane = planes.plane(ink);
          // Stops at the first difference: lines and errors feed the following rows, so later
          // mismatches would only be echoes of it.
          ASSERT_EQ(std::vector<uint8_t>(plane.begin(), plane.end()), expected[static_cast<size_t>(ink)])
              << "gamma " << gamma << " row " << row << " ink " << ink;
        }
        ASSERT_EQ(std::vector<uint8_t>(current.data(), current.data() + current.byteCount()), refCurrent)
            << "gamma " << gamma << " row " << row;
        ASSERT_EQ(ditherer.state().carried, reference.carried());
      }
      // Only a gamma below 0.49 in size makes errors leave the share table.
      EXPECT_EQ(reference.errorsOutOfRange == 0, std::abs(gamma) >= 0.49f) << gamma;
    }
}

}  // namespace
}  // namespace halftone
