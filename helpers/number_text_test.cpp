/*
 * Pins the exact texts and values of the number helpers, mostly through tables of input and
 * expected result. The cases sit where a function changes its path: the switch to exponent form,
 * ties, carries, overflow and text without a number. Table checks print their input on failure, as
 * the line number alone would not tell the row.
 */
#include "helpers/number_text.h"

#include <gtest/gtest.h>

namespace helpers {
namespace {

TEST(NumberText, IntegersHaveBlankOrMinus) {
  EXPECT_EQ(numberText(int16_t{300}), " 300");
  EXPECT_EQ(numberText(int16_t{-1}), "-1");
  EXPECT_EQ(numberText(int16_t{0}), " 0");
  // Written as a difference because 2147483648 does not fit an int.
  EXPECT_EQ(numberText(int32_t{-2147483647 - 1}), "-2147483648");
  EXPECT_EQ(trimmedNumberText(0), "0");
  EXPECT_EQ(trimmedNumberText(-5), "-5");
  EXPECT_EQ(trimmedNumberText(10680), "10680");
  EXPECT_EQ(printNumber(int16_t{300}), " 300 ");
}

// 9999999 still has seven places, while 12345678 needs eight and takes an exponent. 0.01f is held
// slightly below 0.01, yet stays fixed because rounding to seven digits comes before the choice of
// form.
TEST(NumberText, SinglesKeepSevenSignificantDigits) {
  struct Case {
    float in;
    const char* out;
  } cases[] = {
      // clang-format off
      {1.5f, " 1.5"},           {300.0f, " 300"},          {300.0f / 7.0f, " 42.85714"},
      {0.5f, " .5"},            {0.0333333f, " .0333333"}, {0.8f, " .8"},
      {-1.0f, "-1"},            {1.2f, " 1.2"},            {12345678.0f, " 1.234568E+07"},
      {1234567.0f, " 1234567"}, {0.0f, " 0"},              {150.0f, " 150"},
      {1e-10f, " 1E-10"},       {-2.5e9f, "-2.5E+09"},     {37.5f, " 37.5"},
      {1.0f / 30.0f, " .0333333"}, {0.01f, " .01"},        {0.001f, " 1E-03"},
      {-0.005f, "-5E-03"},      {9999999.0f, " 9999999"},  {0.0123456f, " .0123456"},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.in), c.out) << "in=" << c.in;
}

// 1e20 would need 21 places, more than 15, so it shows the D form.
TEST(NumberText, DoublesKeepFifteenSignificantDigits) {
  EXPECT_EQ(numberText(45.0), " 45");
  EXPECT_EQ(numberText(1.0 / 3.0), " .333333333333333");
  EXPECT_EQ(numberText(1e20), " 1D+20");
  EXPECT_EQ(numberText(-0.25), "-.25");
}

// "1.5.2" stops at its second point, and "E" has no mantissa digits and so gives 0.
TEST(NumericValue, ReadsTheLeadingNumber) {
  struct Case {
    const char* in;
    double out;
  } cases[] = {
      // clang-format off
      {"300abc", 300},  {" 1 2", 12},    {"", 0},       {".5", 0.5},     {"abc", 0},
      {"-3", -3},       {"1.5.2", 1.5},  {"2E3", 2000}, {"2e-1", 0.2},   {"1D2", 100},
      {"E", 0},         {"1E", 1},       {"36\"", 36},  {"\t7\n", 7},    {"+4", 4},
      {"- 1", -1},      {"12x34", 12},   {"1E999", 1.7976931348623157e308},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(numericValue(c.in), c.out) << "in=" << c.in;
}

// 2.5 and 1.5 both giving 2 is what tells this rule from rounding halves up.
TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(roundToInt16(2.5), 2);
  EXPECT_EQ(roundToInt16(1.5), 2);
  EXPECT_EQ(roundToInt16(3.5), 4);
  EXPECT_EQ(roundToInt16(-3.5), -4);
  EXPECT_EQ(roundToInt16(1e9), 32767);
  EXPECT_EQ(roundToInt16(-1e9), -32768);
}

// 99.999 covers carry and overflow together: it rounds to "100.00", six characters for five
// places, and so shows "%0.00".
TEST(FormatPicture, FixedPointPictures) {
  struct Case {
    const char* value;
    const char* picture;
    const char* out;
  } cases[] = {
      // clang-format off
      {" 8", "##.##", " 8.00"},          {" .5", "##.##", " 0.50"},     {" 12.345", "##.##", "12.35"},
      {" 9.996", "##.##", "10.00"},      {"-1.5", "##.##", "-1.50"},    {" 123.4", "##.##", "%3.40"},
      {" 256", "####", " 256"},          {" 12.7", "###", " 13"},       {" 3.333333E-03", "##.##", " 0.00"},
      {"-32104", "####", "%104"},        {" 12345", "####", "%345"},    {" 640", "###########", "        640"},
      {" 2.133333", "###.##", "  2.13"}, {" 1.6", "###.##", "  1.60"},  {" 99.999", "##.##", "%0.00"},
      {" 1.234568E+07", "###########", "   12345680"},
      // clang-format on
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatPicture(c.value, c.picture), c.out) << "value=" << c.value << " picture=" << c.picture;
}

TEST(ClockTexts, TimesAndCounts) {
  EXPECT_EQ(clockText(75), "00:01:15");
  EXPECT_EQ(clockText(3725), "01:02:05");
  EXPECT_EQ(clockText(-30), "00:00:30");
  EXPECT_EQ(secondsOfDay("15:29:00"), 15 * 3600 + 29 * 60);
  // Hour 24 is taken as it stands, not turned into 0.
  EXPECT_EQ(secondsOfDay("24:00:00"), 86400);
}

}  // namespace
}  // namespace helpers
