// The documented conversions of RGB, gray and black pixels into the CMYK
// cells the converter prints.
#include "printerapp/pixel_lines.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace printerapp {
namespace {

struct Case {
  PixelFormat format;
  bool monochrome;
  std::vector<uint8_t> pixel;
  std::array<uint8_t, 4> cell;
};

TEST(PixelLines, ConvertEachFormatAsDocumented) {
  const Case cases[] = {
      // sRGB: complements, black the shared part, taken out of each ink.
      {PixelFormat::kRgb, false, {255, 255, 255}, {0, 0, 0, 0}},
      {PixelFormat::kRgb, false, {0, 0, 0}, {0, 0, 0, 255}},
      {PixelFormat::kRgb, false, {255, 0, 0}, {0, 255, 255, 0}},
      {PixelFormat::kRgb, false, {0, 255, 255}, {255, 0, 0, 0}},
      {PixelFormat::kRgb, false, {200, 100, 50}, {0, 100, 150, 55}},
      {PixelFormat::kRgb, false, {128, 128, 128}, {0, 0, 0, 127}},
      // Monochrome RGB: the complement of the luma, black ink only.
      {PixelFormat::kRgb, true, {255, 255, 255}, {0, 0, 0, 0}},
      {PixelFormat::kRgb, true, {255, 0, 0}, {0, 0, 0, 178}},
      {PixelFormat::kRgb, true, {0, 255, 0}, {0, 0, 0, 106}},
      {PixelFormat::kRgb, true, {0, 0, 255}, {0, 0, 0, 226}},
      // Gray and black.
      {PixelFormat::kGray, false, {255}, {0, 0, 0, 0}},
      {PixelFormat::kGray, false, {40}, {0, 0, 0, 215}},
      {PixelFormat::kBlack, false, {40}, {0, 0, 0, 40}},
      {PixelFormat::kGray, true, {0}, {0, 0, 0, 255}},
      // CMYK as it comes; monochrome adds the colour inks' darkness to black.
      {PixelFormat::kCmyk, false, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {PixelFormat::kCmyk, true, {255, 0, 0, 10}, {0, 0, 0, 87}},
      {PixelFormat::kCmyk, true, {0, 0, 0, 10}, {0, 0, 0, 10}},
      {PixelFormat::kCmyk, true, {255, 255, 255, 200}, {0, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    std::array<uint8_t, 4> cell{9, 9, 9, 9};
    toCmykCells(c.format, c.monochrome, c.pixel.data(), 1, cell.data());
    EXPECT_EQ(cell, c.cell) << "format " << static_cast<int>(c.format) << (c.monochrome ? " monochrome" : "")
                            << " pixel " << int(c.pixel[0]);
  }
}

TEST(PixelLines, ConvertWholeLinesInPlaceForCmyk) {
  std::vector<uint8_t> line{255, 0, 0, 10, 0, 0, 0, 10, 1, 2, 3, 4};
  toCmykCells(PixelFormat::kCmyk, true, line.data(), 3, line.data());
  EXPECT_EQ(line, (std::vector<uint8_t>{0, 0, 0, 87, 0, 0, 0, 10, 0, 0, 0, 6}));
}

}  // namespace
}  // namespace printerapp
