// A job's settings read as Korvo reads its switches.
#include "printerapp/print_settings.h"

#include <gtest/gtest.h>

namespace printerapp {
namespace {

TEST(PrintSettings, QualityGivesRowRepetitions) {
  EXPECT_EQ(rowRepetitions(kQualityHigh), 1);
  EXPECT_EQ(rowRepetitions(kQualityNormal), 2);
  EXPECT_EQ(rowRepetitions(kQualityDraft), 3);
  EXPECT_EQ(rowRepetitions(0), 1);
}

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

}  // namespace
}  // namespace printerapp
