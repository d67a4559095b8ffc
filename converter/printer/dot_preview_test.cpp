/*
 * Checks the reduced dot picture against values worked out independently of its look-up tables and
 * packed sums. Random plane rows go through the observer interface into the preview, which hands
 * finished pixel rows to an in-memory collector, while the same rows are kept as a sheet for a
 * slow dot-by-dot average. The two pictures are then compared with a tolerance of one level. Block
 * sizes, dot colours, unsent rows and refused rows are checked separately, with fixed expected
 * values or relations between colours.
 */
#include "converter/printer/dot_preview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace printer {
namespace {

using Planes = std::array<std::vector<uint8_t>, 4>;  // by ink, C M Y K

// Copies each row, because the preview refills one pixel buffer for every picture row. The preview
// holds a reference to this object, so it must be declared first and outlive it.
class CollectedRows final : public PictureRows {
 public:
  bool writeRow(std::span<const uint8_t> rgb) override {
    rows.emplace_back(rgb.begin(), rgb.end());
    // The row is counted before the comparison, so failAfter = 1 accepts the first row and refuses
    // the second, which is stored all the same.
    return rows.size() <= failAfter;
  }
  std::vector<std::vector<uint8_t>> rows;
  size_t failAfter = SIZE_MAX;
};

void send(RasterRowObserver& observer, const Planes& planes, int32_t repetitions) {
  observer.rowSent({planes[0], planes[1], planes[2], planes[3]}, repetitions);
}

double linear(double srgb) {
  const double v = srgb / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

uint8_t encoded(double linear) {
  const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<uint8_t>(std::lround(255 * v));
}

// The picture worked out the plain way: every dot's reflectance from the
// table of dot colours, each block's mean in doubles.
std::vector<std::vector<uint8_t>> plainPicture(const DotColors& colors, int32_t width, const std::vector<Planes>& sheet,
                                               int32_t block) {
  const auto rows = static_cast<int32_t>(sheet.size());
  std::array<std::array<double, 3>, 16> reflectance;
  // Starts from the 8-bit sRGB colours, not the preview's own linear values, so rounding can
  // differ slightly between the two pictures.
  for (size_t combo = 0; combo < 16; ++combo)
    for (size_t channel = 0; channel < 3; ++channel) reflectance[combo][channel] = linear(colors[combo].srgb[channel]);
  std::vector<std::vector<uint8_t>> picture;
  for (int32_t top = 0; top < rows; top += block) {
    std::vector<uint8_t> row;
    for (int32_t left = 0; left < width; left += block) {
      std::array<double, 3> sum{};
      // Counts the dots really visited, so a short block at the right or bottom edge is divided by
      // its own size.
      int dots = 0;
      for (int32_t y = top; y < std::min(top + block, rows); ++y) {
        for (int32_t x = left; x < std::min(left + block, width); ++x, ++dots) {
          unsigned combo = 0;
          for (size_t ink = 0; ink < 4; ++ink) {
            const auto& plane = sheet[static_cast<size_t>(y)][ink];
            const size_t byte = static_cast<size_t>(x / 8);
            // Bit 7 is a byte's first dot, and a plane that ends early has no ink from there on.
            // Ink 0 sets bit 8 of the combination, ink 3 sets bit 1.
            if (byte < plane.size() && (plane[byte] & (0x80 >> (x % 8)))) combo |= 8u >> ink;
          }
          for (size_t channel = 0; channel < 3; ++channel) sum[channel] += reflectance[combo][channel];
        }
      }
      for (size_t channel = 0; channel < 3; ++channel) row.push_back(encoded(sum[channel] / dots));
    }
    picture.push_back(std::move(row));
  }
  return picture;
}

// A failed ASSERT here leaves only this helper; the calling test goes on to its next case.
void expectNear(const std::vector<std::vector<uint8_t>>& got, const std::vector<std::vector<uint8_t>>& want,
                const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t y = 0; y < got.size(); ++y) {
    ASSERT_EQ(got[y].size(), want[y].size()) << what;
    for (size_t i = 0; i < got[y].size(); ++i)
      ASSERT_NEAR(got[y][i], want[y][i], 1) << what << ": row " << y << ", pixel " << i / 3 << ", channel " << i % 3;
  }
}

// For 10680 x 1800000 the longer side needs 900 dots a pixel, which rounds up to 904, the next
// multiple of 8; 1800000 / 904 is just over 1991, hence 1992 rows.
TEST(DotPreview, BlocksOfOneTwoFourOrEightsKeepTheLongerSideWithin2000) {
  struct Case {
    int32_t width, rows;
    PreviewSize size;
  };
  // clang-format off
  const Case cases[] = {
      {2000, 10, {2000, 10, 1}},       {2001, 10, {1001, 5, 2}},     {8, 4000, {4, 2000, 2}},
      {4001, 3, {1001, 1, 4}},         {8000, 8000, {2000, 2000, 4}}, {8001, 1, {1001, 1, 8}},
      {7200, 10801, {900, 1351, 8}},   {16008, 9, {1001, 1, 16}},    {10680, 1800000, {12, 1992, 904}},
  };
  // clang-format on
  for (const auto& c : cases) {
    const auto size = previewSize(c.width, c.rows);
    EXPECT_EQ(size.blockDots, c.size.blockDots) << c.width << " x " << c.rows;
    EXPECT_EQ(size.width, c.size.width) << c.width << " x " << c.rows;
    EXPECT_EQ(size.height, c.size.height) << c.width << " x " << c.rows;
  }
}

TEST(DotPreview, DotColorsArePaperTheInksAndWhatEachPrinterMakesOfThemTogether) {
  constexpr unsigned C = 8, M = 4, Y = 2, K = 1;
  using Rgb = std::array<uint8_t, 3>;
  const auto nova = dotColors(helpers::kEncadNovaJet), hp = dotColors(helpers::kHpDesignJet650C);
  EXPECT_EQ(nova[0].srgb, (Rgb{255, 255, 255}));
  EXPECT_EQ(nova[C].srgb, (Rgb{0, 174, 239}));
  EXPECT_EQ(nova[M].srgb, (Rgb{236, 0, 140}));
  EXPECT_EQ(nova[Y].srgb, (Rgb{255, 242, 0}));
  EXPECT_EQ(nova[K].srgb, (Rgb{35, 31, 32}));
  // Overprinted, transmissions multiply: cyan and magenta are a deep blue,
  // black on cyan darker than black alone.
  EXPECT_EQ(nova[C | M].srgb[0], 0);
  EXPECT_EQ(nova[C | M].srgb[1], 0);
  // Compared exactly, since both sides round the same product of two transmissions to a level.
  EXPECT_EQ(nova[C | M].srgb[2], encoded(linear(239) * linear(140)));
  EXPECT_LT(nova[C | K].linear[2], nova[K].linear[2]);
  // The DesignJet's palette: black with a colour prints the colour alone,
  // the three colours print black.
  EXPECT_EQ(hp[C | K].srgb, hp[C].srgb);
  EXPECT_EQ(hp[M | Y | K].srgb, nova[M | Y].srgb);
  EXPECT_EQ(hp[C | M | Y].srgb, hp[K].srgb);
  EXPECT_EQ(hp[C | M | Y | K].srgb, nova[K].srgb);
  EXPECT_EQ(hp[C | M].srgb, nova[C | M].srgb);
}

TEST(DotPreview, EachPixelIsTheMeanOfItsBlockOfDots) {
  struct Case {
    helpers::PrinterModel printer;
    int32_t width, rows;
    int32_t repetitions;  // each row sent so many times
  };
  // clang-format off
  const Case cases[] = {
      {helpers::kEncadNovaJet, 64, 40, 1},       // blocks of 1
      {helpers::kHpDesignJet650C, 4008, 300, 3},  // blocks of 4 across, rows repeated over block edges
      {helpers::kEncadNovaJet, 2400, 3000, 2},   // blocks of 2
      {helpers::kEncadNovaJet, 800, 9003, 7},    // blocks of 8, a short last row of blocks
      {helpers::kHpDesignJet650C, 96, 17000, 5},  // blocks of 16
  };
  // clang-format on
  std::mt19937 random(12);
  // The 9003-row case sends 7 rows at a time: 1286 sends make 9002, so the last send adds one row
  // and its other six must be ignored.
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.width) + " x " + std::to_string(c.rows);
    const auto bytes = static_cast<size_t>(c.width / 8);
    std::vector<Planes> sheet;  // every row as the printer gets it
    CollectedRows picture;
    DotPreview preview(c.printer, c.width, c.rows, picture);
    while (static_cast<int32_t>(sheet.size()) < c.rows) {
      // Dense and sparse rows; planes cut short as the trimmed rows are.
      Planes planes;
      // Density 0 gives blank rows, 1 and 2 set about one bit in eight, and 3 about one in four.
      const unsigned density = random() % 4;
      for (auto& plane : planes) {
        plane.resize(random() % 5 == 0 ? bytes / 3 : bytes);
        for (auto& byte : plane)
          byte = static_cast<uint8_t>(density == 0 ? 0 : random() & random() & (density == 3 ? 0xFF : random()));
      }
      send(preview, planes, c.repetitions);
      for (int32_t i = 0; i < c.repetitions && static_cast<int32_t>(sheet.size()) < c.rows; ++i)
        sheet.push_back(planes);
    }
    EXPECT_TRUE(preview.finish()) << what;
    // The block size comes from the preview itself, so this comparison does not test that choice.
    expectNear(picture.rows, plainPicture(dotColors(c.printer), c.width, sheet, preview.size().blockDots), what);
  }
}

TEST(DotPreview, RowsNeverSentArePaperAndAFailedRowIsReported) {
  CollectedRows picture;
  DotPreview preview(helpers::kEncadNovaJet, 16, 6, picture);
  const Planes black{std::vector<uint8_t>(2), std::vector<uint8_t>(2), std::vector<uint8_t>(2), {0xFF, 0xFF}};
  preview.blankRowsSent(1);
  send(preview, black, 2);
  ASSERT_TRUE(preview.finish());  // a job stopped after three rows of six
  const auto paper = std::vector<uint8_t>(48, 255);
  // Must stop the test on a mismatch, because the rows are indexed below. At 16 x 6 a block is one
  // dot, so each sheet row gives one picture row of 48 bytes.
  ASSERT_EQ(picture.rows.size(), 6u);
  EXPECT_EQ(picture.rows[0], paper);
  EXPECT_EQ(picture.rows[1][0], 35);
  EXPECT_EQ(picture.rows[2][47], 32);
  for (size_t row = 3; row < 6; ++row) EXPECT_EQ(picture.rows[row], paper) << row;

  CollectedRows failing;
  failing.failAfter = 1;
  DotPreview refused(helpers::kEncadNovaJet, 16, 6, failing);
  // One call completes six picture rows; the second is refused, and finish() must still report it
  // afterwards.
  send(refused, black, 6);
  EXPECT_FALSE(refused.finish());
}

}  // namespace
}  // namespace printer
