// A job's settings read as Korvo reads its switches.
#include "printerapp/print_settings.h"

#include <gtest/gtest.h>

namespace printerapp {
namespace {

// Draft and high run opposite ways: the higher the print-quality value, the fewer the repetitions.
// The last case, 0, lies outside 3 to 5 and must give 1, so an unknown quality never repeats rows.
TEST(PrintSettings, QualityGivesRowRepetitions) {
  EXPECT_EQ(rowRepetitions(kQualityHigh), 1);
  EXPECT_EQ(rowRepetitions(kQualityNormal), 2);
  EXPECT_EQ(rowRepetitions(kQualityDraft), 3);
  EXPECT_EQ(rowRepetitions(0), 1);
}

// One text goes through both readers, because their limits differ: "9" is cut to 4 as a gamma but
// stays 9 as a brightness, and "-0.5" stays a gamma but becomes brightness 1. Text after the
// number is ignored, so " 2.25x" reads as 2.25.
TEST(PrintSettings, GammaAndBrightnessKeepKorvosLimits) {
  struct Case {
    const char* text;
    float gamma, brightness;
  };
  // clang-format off
  const Case cases[] = {
      {"1", 1.0f, 1.0f},       {"1.5", 1.5f, 1.5f},   {"0", 1.0f, 1.0f},      {"", 1.0f, 1.0f},
      {"junk", 1.0f, 1.0f},    {"9", 4.0f, 9.0f},     {"-0.5", -0.5f, 1.0f},  {" 2.25x", 2.25f, 2.25f},
      {".3", 0.3f, 0.3f},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(gammaSetting(c.text), c.gamma) << c.text;
    EXPECT_FLOAT_EQ(brightnessSetting(c.text), c.brightness) << c.text;
  }
}

// Both directions must match, so 300 by 150 is refused although each value is valid alone. The
// page cases sit on the edges: 16382 dots pass and 16383 do not, and a height of 2147483647 lines
// is refused even with one repetition.
TEST(PrintSettings, ResolutionsAndPageSizes) {
  EXPECT_TRUE(isPrinterResolution(300, 300));
  EXPECT_TRUE(isPrinterResolution(75, 75));
  EXPECT_FALSE(isPrinterResolution(300, 150));
  EXPECT_FALSE(isPrinterResolution(600, 600));
  EXPECT_TRUE(pageSizeRefusal(1, 1, 1).empty());
  EXPECT_TRUE(pageSizeRefusal(16382, 100000, 3).empty());
  EXPECT_FALSE(pageSizeRefusal(0, 10, 1).empty());
  EXPECT_FALSE(pageSizeRefusal(16383, 10, 1).empty());
  EXPECT_FALSE(pageSizeRefusal(10, 0, 1).empty());
  EXPECT_FALSE(pageSizeRefusal(10, 2147483647, 1).empty());
}

// Typed text is held to more than the readers above ask: the whole of it must be a number, so
// "1.5x" is refused here though it reads as 1.5 there. Spaces around the number are allowed.
TEST(PrintSettings, TypedGammaAndBrightnessMustBeNumbersKorvoKeeps) {
  for (const char* good : {"1", "1.5", " 0.7 ", "4", "-0.5", ".3"}) EXPECT_EQ(gammaTextRefusal(good), "") << good;
  // "inf", "nan" and "0x2" are forms that the C library's strtod accepts as numbers, so they check
  // that the refusal is narrower than that.
  for (const char* bad : {"", "abc", "1.5x", "0", "4.01", "1,5", "inf", "nan", "0x2"})
    EXPECT_NE(gammaTextRefusal(bad), "") << bad;
  for (const char* good : {"1", "0.8", "9", "1e1"}) EXPECT_EQ(brightnessTextRefusal(good), "") << good;
  for (const char* bad : {"abc", "0", "-1", " "}) EXPECT_NE(brightnessTextRefusal(bad), "") << bad;
}

TEST(PrintSettings, MarginsAndPaperWidths) {
  // 35.6 of 36 inches are printable, exactly as Korvo's paper.
  EXPECT_EQ(printableInches(36 * kHundredthsPerInch), 35.6f);
  // The margins take a fixed 0.4 inch from any width, not a share of it.
  EXPECT_EQ(printableInches(60 * kHundredthsPerInch), 59.6f);
  // 0.2 inch margins: 15, 30 and 60 dots.
  for (const int16_t dpi : {int16_t{75}, int16_t{150}, int16_t{300}}) {
    const PageArea area = printedArea(dpi * 6, dpi * 4, dpi);
    EXPECT_EQ(area.left, dpi / 5);
    EXPECT_EQ(area.top, dpi / 5);
    EXPECT_EQ(area.width, dpi * 6 - 2 * (dpi / 5));
    EXPECT_EQ(area.height, dpi * 4 - 2 * (dpi / 5));
  }
  // At 300 dpi the two margins need 120 dots, more than the 100 of this page, so the width must
  // stop at 0 and not become -20.
  EXPECT_EQ(printedArea(100, 100, 300).width, 0);
  // 35.6 inches at 300 dpi are 10680 dots: exactly that fits, and one dot more does not.
  EXPECT_EQ(paperWidthRefusal(10680, 300, 36 * kHundredthsPerInch), "");
  EXPECT_NE(paperWidthRefusal(10681, 300, 36 * kHundredthsPerInch), "");
  EXPECT_EQ(paperWidthRefusal(14880, 300, 50 * kHundredthsPerInch), "");
  EXPECT_EQ(paperWidthRefusal(12000, 300, 36 * kHundredthsPerInch),
            "The page is 40 inches wide once its margins are off: the paper prints 35.6 inches (10680 dots at 300 "
            "dpi)");
}

}  // namespace
}  // namespace printerapp
