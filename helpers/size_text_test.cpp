#include "helpers/size_text.h"

#include <gtest/gtest.h>

#include "helpers/number_text.h"

namespace helpers {
namespace {

TEST(SizeText, InchesCentimetresAndMillimetresOrNoSize) {
  struct Case {
    const char* text;
    bool valid;
    double first, second;
  } cases[] = {
      // clang-format off
      {"S36x48",          true,  36, 48},          {"S48X36",        true,  48, 36},
      {"S36\"x48\"",      true,  36, 48},          {"s24inX36in",    true,  24, 36},
      {"S60cmx45cm",      true,  60 / 2.54, 45 / 2.54},
      {"S60CMX45CM",      true,  60 / 2.54, 45 / 2.54},   // as the upper-cased command line has it
      {"S600mmx450mm",    true,  600 / 25.4, 450 / 25.4},
      {"S24,5x18",        true,  24.5, 18},        {"S24.5x18",      true,  24.5, 18},
      {"24 x 36",         true,  24, 36},          {"60cm x 45 cm",  true,  60 / 2.54, 45 / 2.54},
      {"S24x18junk",      false, 0, 0},            {"S24x18x2ft",    false, 0, 0},
      {"S24,5,5x18",      false, 0, 0},            {"Scmx45cm",      false, 0, 0},
      {"S36",             false, 0, 0},            {"S0x10",         false, 0, 0},
      {"SX",              false, 0, 0},            {"S",             false, 0, 0},
      {"S1x0x0x0x0x5",    false, 0, 0},            // sides from the first five parts only
      {"S36x48x12",       true,  36, 48},          // a third side is not looked at
      // clang-format on
  };
  for (const auto& c : cases) {
    const auto reading = readSizeText(c.text);
    EXPECT_EQ(reading.valid(), c.valid) << c.text;
    if (c.valid) {
      EXPECT_DOUBLE_EQ(reading.first, c.first) << c.text;
      EXPECT_DOUBLE_EQ(reading.second, c.second) << c.text;
    }
  }
  EXPECT_EQ(readSizeText("S24x18junk").unreadablePart, "18junk");
  // Inches are the number as numericValue reads it, to the last bit.
  EXPECT_EQ(readSizeText("S36.7x1E1").first, numericValue("36.7"));
  EXPECT_EQ(readSizeText("S36.7x1E1").second, 10.0);
}

}  // namespace
}  // namespace helpers
