// Which raster page headers the printers take, and as what.
#include "printerapp/raster_pages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace printerapp {
namespace {

// The same unit as checkRasterPage's paperWidth. At 300 dpi this paper takes a printed part of up
// to 10680 dots.
constexpr int32_t kPaper = 36 * kHundredthsPerInch;

// Starts from a letter page of the given type and overrides its size. The line size is worked out
// from the width, so a test that wants the two to disagree edits the header afterwards.
cups_page_header2_t header(const char* type, unsigned width, unsigned height, unsigned dpi) {
  cups_page_header2_t h;
  std::memset(&h, 0, sizeof h);
  cupsRasterInitPWGHeader(&h, pwgMediaForPWG("na_letter_8.5x11in"), type, static_cast<int>(dpi), static_cast<int>(dpi),
                          "one-sided", "normal");
  h.cupsWidth = width;
  h.cupsHeight = height;
  h.cupsBytesPerLine = width * h.cupsBitsPerPixel / 8;
  return h;
}

TEST(RasterPages, TakeEightBitPagesOfThePrintersResolutions) {
  struct Case {
    const char* type;
    PixelFormat format;
  };
  for (const auto& c : {Case{"cmyk_8", PixelFormat::kCmyk}, Case{"srgb_8", PixelFormat::kRgb},
                        Case{"rgb_8", PixelFormat::kRgb}, Case{"adobe-rgb_8", PixelFormat::kRgb},
                        Case{"sgray_8", PixelFormat::kGray}, Case{"black_8", PixelFormat::kBlack}}) {
    for (unsigned dpi : {75u, 150u, 300u}) {
      // A new shape for each case, since a refused page would leave the values of the one before
      // in it.
      PageShape shape;
      EXPECT_EQ(checkRasterPage(header(c.type, 1000, 200, dpi), 1, kPaper, shape), "") << c.type << " " << dpi;
      EXPECT_EQ(shape.format, c.format) << c.type;
      EXPECT_EQ(shape.width, 1000);
      EXPECT_EQ(shape.height, 200);
      EXPECT_EQ(shape.resolution, static_cast<int16_t>(dpi));
      // The printed part: the page less 0.2 inch on every side.
      const int32_t margin = static_cast<int32_t>(dpi) / 5;
      // At 300 dpi the margin is 60 dots and 880 x 80 are left; at 75 dpi it is 15 and 970 x 170
      // are left.
      EXPECT_EQ(shape.area.left, margin);
      EXPECT_EQ(shape.area.top, margin);
      EXPECT_EQ(shape.area.width, 1000 - 2 * margin);
      EXPECT_EQ(shape.area.height, 200 - 2 * margin);
    }
  }
}

TEST(RasterPages, RefuseWhatThePrintersCannotTake) {
  PageShape shape;
  // True when any reason comes back, whichever test gave it.
  auto refused = [&](cups_page_header2_t h) { return !checkRasterPage(h, 1, kPaper, shape).empty(); };
  EXPECT_TRUE(refused(header("cmyk_16", 100, 10, 300)));
  EXPECT_TRUE(refused(header("black_1", 100, 10, 300)));
  EXPECT_TRUE(refused(header("srgb_8", 100, 10, 600)));
  EXPECT_TRUE(refused(header("srgb_8", 100, 10, 100)));
  EXPECT_TRUE(refused(header("srgb_8", 0, 10, 300)));
  EXPECT_TRUE(refused(header("srgb_8", 16383, 10, 300)));
  EXPECT_TRUE(refused(header("srgb_8", 100, 0, 300)));
  auto unequal = header("srgb_8", 100, 10, 300);
  unequal.HWResolution[1] = 150;
  EXPECT_TRUE(refused(unequal));
  auto badLine = header("cmyk_8", 100, 10, 300);
  // One byte less than the 400 that 100 pixels of 4 bytes take.
  badLine.cupsBytesPerLine = 399;
  EXPECT_TRUE(refused(badLine));
  auto huge = header("cmyk_8", 100, 10, 300);
  huge.cupsWidth = 0x40000000u;  // 4 bytes a pixel: the line size wraps in 32 bits
  // This product wraps to 0, while pixelFormat works out 4294967296 bytes for the same width, so
  // the two differ.
  huge.cupsBytesPerLine = huge.cupsWidth * 4;
  EXPECT_TRUE(refused(huge));
  auto banded = header("cmyk_8", 100, 10, 300);
  banded.cupsColorOrder = CUPS_ORDER_BANDED;
  EXPECT_TRUE(refused(banded));
  auto cmy = header("cmyk_8", 100, 10, 300);
  // Still 8 bits a colour and chunky, but a colour space that pixelFormat's switch has no case
  // for.
  cmy.cupsColorSpace = CUPS_CSPACE_CMY;
  EXPECT_TRUE(refused(cmy));
  // Resolution is tested before page size and margins, so the reason names the 600 dpi.
  EXPECT_NE(checkRasterPage(header("srgb_8", 100, 10, 600), 1, kPaper, shape).find("600x600 dpi"), std::string::npos);
}

TEST(RasterPages, ThePrintedPartMustBeThereAndFitThePaper) {
  PageShape shape;
  // Nothing inside the margins: 120 dots of margins at 300 dpi.
  EXPECT_NE(checkRasterPage(header("srgb_8", 121, 120, 300), 1, kPaper, shape).find("margins"), std::string::npos);
  // One dot more each way than the margins take leaves a printed part of 1 x 1, the smallest
  // accepted.
  EXPECT_EQ(checkRasterPage(header("srgb_8", 121, 121, 300), 1, kPaper, shape), "");
  EXPECT_EQ(shape.area.width, 1);
  // A 36-inch page prints 35.6 inches: it fits 36-inch paper, a wider one does not.
  EXPECT_EQ(checkRasterPage(header("srgb_8", 10800, 200, 300), 1, kPaper, shape), "");
  EXPECT_EQ(shape.area.width, 10680);
  // One dot wider leaves 10681 dots, just over the 10680 that make 35.6 inches at 300 dpi.
  const std::string wide = checkRasterPage(header("srgb_8", 10801, 200, 300), 1, kPaper, shape);
  EXPECT_NE(wide.find("the paper prints 35.6 inches"), std::string::npos) << wide;
  // The same limit at 75 dpi: 2701 dots less two margins of 15 leave 2671, one more than 35.6
  // inches hold.
  EXPECT_EQ(checkRasterPage(header("srgb_8", 2701, 200, 75), 1, kPaper, shape).empty(), false);
  // A 40-inch page fits a 50-inch NovaJet.
  EXPECT_EQ(checkRasterPage(header("srgb_8", 12000, 200, 300), 1, 50 * kHundredthsPerInch, shape), "");
}

TEST(RasterPages, RefusePagesLongerThanTheLongestPaper) {
  // 600 inches in hundredths of millimetres, 1524000 in all.
  const int32_t fiftyFeet = 600 * 2540;
  // Exactly the limit, 1524000 * 300 / 2540 = 180000 lines, is still accepted; one line more,
  // below, is not.
  EXPECT_EQ(pageLengthRefusal(600 * 300, 300, fiftyFeet), "");
  EXPECT_EQ(pageLengthRefusal(600 * 75, 75, fiftyFeet), "");
  EXPECT_NE(pageLengthRefusal(600 * 300 + 1, 300, fiftyFeet), "");
  // The count fits in 32 bits but its product with 2540 does not, so the length is worked out in
  // 64. 6666666.67 inches round to 6666667.
  EXPECT_EQ(pageLengthRefusal(2000000000u, 300, fiftyFeet),
            "the page is 2000000000 lines long (6666667 inches at 300 dpi): the printer's longest paper is 600 inches");
  // Nothing to compare with: no paper sizes, no resolution.
  EXPECT_EQ(pageLengthRefusal(2000000000u, 300, 0), "");
  EXPECT_EQ(pageLengthRefusal(2000000000u, 0, fiftyFeet), "");
}

}  // namespace
}  // namespace printerapp
