/*
 * Pins the values that buildToneTables puts into the noise, error share and ink level tables,
 * mostly against numbers worked out by hand. The tests of the shares and ink levels vary the
 * argument under test and hold the others at neutral values, such as 1 or the identity colour
 * table. The generator behind the noise is also stepped once on its own.
 */
#include "converter/halftone/tone_tables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace halftone {
namespace {

TEST(NoiseTable, StartsTheSameInEveryRun) {
  const ToneTables tables = buildToneTables(1.0f, 1.0f, 100, ColorTable::identity());
  ASSERT_EQ(tables.noise.size(), 121u);
  const std::vector<int16_t> start(tables.noise.begin(), tables.noise.begin() + 13);
  EXPECT_EQ(start, (std::vector<int16_t>{0, 6, 1, 2, -6, -5, 7, -13, 7, 8, 6, -12, -2}));
  // Gamma and brightness must not reach the noise: only the width sets its length, and the
  // generator starts afresh in each call.
  EXPECT_EQ(buildToneTables(3.0f, 2.0f, 100, ColorTable::identity()).noise, tables.noise);
}

TEST(NoiseTable, HoldsWidthPlusTwentyOneEntriesInRange) {
  const ToneTables tables = buildToneTables(1.0f, 1.0f, 16382, ColorTable::identity());
  ASSERT_EQ(tables.noise.size(), 16403u);
  // Starts after entry 0, which is fixed at 0 and not drawn. The others are floor(27 u - 13) with
  // u in [0, 1), so u = 0 gives -13 and u just below 1 gives 13.
  const auto [low, high] = std::minmax_element(tables.noise.begin() + 1, tables.noise.end());
  EXPECT_EQ(*low, -13);
  EXPECT_EQ(*high, 13);
  EXPECT_EQ(buildToneTables(1.0f, 1.0f, 0, ColorTable::identity()).noise.size(), 21u);
}

TEST(NoiseGenerator, StepsTheTwentyFourBitCongruence) {
  NoiseGenerator generator;
  EXPECT_EQ(generator.state(), 0x050000u);
  const float u = generator.next();
  // Worked out in 64 bits, whereas next() lets its 32-bit product wrap. Both agree because 2^24
  // divides 2^32, so wrapping leaves the low 24 bits intact.
  const uint32_t expected = (0xFD43FDull * 0x050000ull + 0xC39EC3ull) % (1ull << 24);
  EXPECT_EQ(generator.state(), expected);
  // Exact equality holds because a 24-bit state fits a float's significand and dividing by 2^24
  // changes only the exponent.
  EXPECT_EQ(u, static_cast<float>(expected) / 16777216.0f);
}

struct ShareCase {
  float gamma;
  int error;
  std::array<int16_t, 4> shares;  // next pixel, behind below, below, ahead below
};

TEST(ErrorWeightTable, SharesAreWeightTimesErrorOverSixteenGammaRoundedToEven) {
  const ShareCase cases[] = {
      {1.0f, 16, {7, 3, 5, 1}},
      {1.0f, 8, {4, 2, 2, 0}},  // 3.5, 1.5, 2.5, 0.5
      {1.0f, 40, {18, 8, 12, 2}},
      {1.0f, -128, {-56, -24, -40, -8}},
      {1.0f, 128, {56, 24, 40, 8}},
      {1.0f, 1, {0, 0, 0, 0}},
      {1.0f, -126, {-55, -24, -39, -8}},
      {2.0f, 128, {28, 12, 20, 4}},
      {0.5f, 128, {112, 48, 80, 16}},
      {-1.0f, 16, {-7, -3, -5, -1}},
      {0.0001f, 128, {32767, 32767, 32767, 32767}},  // held at the 16-bit end
      {0.0001f, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const ToneTables tables = buildToneTables(c.gamma, 1.0f, 10, ColorTable::identity());
    for (int n = 0; n < 4; ++n) {
      EXPECT_EQ(tables.errorWeights(c.error, n), c.shares[static_cast<size_t>(n)])
          << "gamma " << c.gamma << " error " << c.error << " neighbour " << n;
    }
  }
}

TEST(InkLevelTable, BrightnessDividesAndRoundsToEven) {
  const ToneTables half = buildToneTables(1.0f, 2.0f, 10, ColorTable::identity());
  for (int ink = 0; ink < kInkCount; ++ink) {
    // Halves go to the even neighbour: 127.5 becomes 128 but 126.5 becomes 126, and likewise 1.5
    // becomes 2 and 0.5 becomes 0.
    EXPECT_EQ(half.inkLevels(ink, 255), 128);
    EXPECT_EQ(half.inkLevels(ink, 253), 126);
    EXPECT_EQ(half.inkLevels(ink, 3), 2);
    EXPECT_EQ(half.inkLevels(ink, 1), 0);
  }
  const ToneTables same = buildToneTables(1.0f, 1.0f, 10, ColorTable::identity());
  for (int s = 0; s < 256; ++s) EXPECT_EQ(same.inkLevels(kYellow, s), s);

  const ToneTables darker = buildToneTables(1.0f, 0.5f, 10, ColorTable::identity());
  // Dividing by 0.5 doubles the level, so 128 gives 256 and is held at 255, while 127 is the last
  // input that still fits.
  for (int s = 128; s < 256; ++s) EXPECT_EQ(darker.inkLevels(kBlack, s), 255) << s;
  EXPECT_EQ(darker.inkLevels(kBlack, 127), 254);
}

TEST(InkLevelTable, CarriesTheColourTableClampedAfterBrightness) {
  ColorTable table = ColorTable::identity();
  table.setLevel(kMagenta, 128, 64);
  table.setLevel(kCyan, 10, -40);
  table.setLevel(kBlack, 20, 900);
  table.setLevel(kYellow, 30, -1);
  const ToneTables tables = buildToneTables(1.0f, 1.0f, 10, table);
  EXPECT_EQ(tables.inkLevels(kMagenta, 128), 64);
  EXPECT_EQ(tables.inkLevels(kCyan, 128), 128);
  EXPECT_EQ(tables.inkLevels(kCyan, 10), 0);
  EXPECT_EQ(tables.inkLevels(kBlack, 20), 255);
  EXPECT_EQ(tables.inkLevels(kYellow, 30), 0);
  // 900 / 3 = 300 is still clamped; 600 / 3 = 200 is not.
  table.setLevel(kBlack, 21, 600);
  const ToneTables lighter = buildToneTables(1.0f, 3.0f, 10, table);
  EXPECT_EQ(lighter.inkLevels(kBlack, 20), 255);
  // Clamping the table's level before the division would give 255 / 3 = 85 here.
  EXPECT_EQ(lighter.inkLevels(kBlack, 21), 200);
}

}  // namespace
}  // namespace halftone
