/*
 * Checks the string helpers against literal tables and small lists, with no screen or machine
 * involved. The table tests print the input text on a failure, which identifies the row. The sort
 * tests compare whole lists or chosen positions, so they also notice items that were lost or moved
 * from outside the range.
 */
#include "screenkit/strings.h"

#include <gtest/gtest.h>

namespace screenkit {
namespace {

TEST(RemoveUnquotedBlanks, KeepsTheBlanksBetweenDoubleQuotes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {" my file.tif ", "myfile.tif"},
      {"a \"b c\" d", "a\"b c\"d"},
      {"\"open  quote", "\"open  quote"},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(removeUnquotedBlanks(text), expected) << text;
}

TEST(CountCharsInSet, CountsEveryCharacterFoundInTheSet) {
  // The six hits are the colon, backslash, plus, equals sign and both parentheses; the letters are
  // not in the set.
  EXPECT_EQ(countCharsInSet("A:\\X+Y=(Z)", "/,][:\\+=()!#%^<>"), 6);
  EXPECT_EQ(countCharsInSet("aaa", "a"), 3);
  EXPECT_EQ(countCharsInSet("", "a"), 0);
  EXPECT_EQ(countCharsInSet("abc", ""), 0);
}

TEST(CountPattern, CountsFromTheLeftWithoutOverlap) {
  struct Case {
    std::string_view text, pattern;
    int16_t count;
  };
  // clang-format off
  const Case cases[] = {
      {"A.B.C", ".", 2}, {"ABCDE", "??", 2}, {"AAAA", "AA", 2}, {"AAA", "AA", 1},
      {"X*.T*F", "*", 2}, {"AB", "ABC", 0}, {"", "A", 0}, {"ABC", "", 0}, {"a?c", "?", 3},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(countPattern(c.text, c.pattern), c.count) << c.text << " / " << c.pattern;
}

// Valid is -1, not 1, so the expected values must keep the sign. The rows with a point, colon or
// backslash each place it where a different condition of the check decides.
TEST(IsValidPathName, FollowsTheDosNameRules) {
  // clang-format off
  const std::pair<std::string_view, int16_t> cases[] = {
      {"C:\\IMAGE.TIF", -1},  {"IMAGE.TIF", -1},       {"OUT", -1},          {"D:OUT.PRN", -1},
      {"\\ART\\X.T", -1},     {"A.B\\C.D", -1},         {"\x80\x81.TIF", -1},
      {"PRN:", 0},            {"C:", 0},                {"A.B.C", 0},         {"MY FILE", 0},
      {".PROFILE", 0},        {"\\.X", 0},              {"C:.X", 0},          {"A\\\\B", 0},
      {"ART\\", 0},           {"1:X", 0},               {"AB:X", 0},          {"X[1]", 0},
      {"A*.TIF", 0},          {"A?", 0},                {"A|B", 0},           {"A<B", 0},
      {"A>B", 0},             {"A+B", 0},               {"A=B", 0},           {"A;B", 0},
      {"A,B", 0},             {"A/B", 0},               {"A\"B", 0},          {"A\tB", 0},
      {"", 0},
  };
  // clang-format on
  for (const auto& [text, valid] : cases) EXPECT_EQ(isValidPathName(text), valid) << text;
  // The two sides of the length limit, with names that are otherwise acceptable.
  EXPECT_EQ(isValidPathName(std::string(64, 'A')), -1);
  EXPECT_EQ(isValidPathName(std::string(65, 'A')), 0);
}

TEST(SortStrings, SortsByBytesWithTheParentFirstAndDrivesAfterCapitals) {
  std::vector<std::string> list = {"*.*",          "ZEBRA       ", "[C]         ", "..          ", "2024        ",
                                   "ART         ", "[A]         ", "-OLD        ", "art         "};
  // Starting at item 1 leaves "*.*" at the head, although its first byte would sort before all the
  // others.
  sortStrings(list, 1, 8, 0);
  const std::vector<std::string> expected = {"*.*",          "-OLD        ", "..          ",
                                             "2024        ", "ART         ", "ZEBRA       ",
                                             "[A]         ", "[C]         ", "art         "};
  EXPECT_EQ(list, expected);
  // The input is now in ascending order, so this also covers a list that has to be reversed
  // completely.
  sortStrings(list, 1, 8, 1);
  EXPECT_EQ(list[1], "art         ");
  EXPECT_EQ(list[8], "-OLD        ");
  EXPECT_EQ(list[0], "*.*");
}

// The single byte 0x80 must come last, which fails if bytes are compared as signed. Both copies of
// "AB" must survive.
TEST(SortStrings, ShorterFirstOnEqualPrefixAndHighBytesAfterAscii) {
  std::vector<std::string> list = {"ABC", "AB", "\x80", "A", "AB"};
  sortStrings(list, 0, 5, 0);
  EXPECT_EQ(list, (std::vector<std::string>{"A", "AB", "AB", "ABC", "\x80"}));
}

TEST(SortStrings, LargeListsAndDegenerateCountsAndRanges) {
  std::vector<std::string> list;
  // 7919 shares no factor with 1000, so each number from 0 to 999 appears exactly twice, in
  // scattered order.
  for (int i = 0; i < 2000; ++i) list.push_back(std::to_string((i * 7919) % 1000));  // many duplicates
  std::vector<std::string> expected = list;
  // The strings hold only digits, for which the library's order agrees with the toolkit's: "10"
  // comes before "9".
  std::sort(expected.begin(), expected.end());
  sortStrings(list, 0, static_cast<int16_t>(list.size()), 0);
  EXPECT_EQ(list, expected);

  std::vector<std::string> small = {"B", "A"};
  sortStrings(small, 0, 1, 0);
  EXPECT_EQ(small, (std::vector<std::string>{"B", "A"}));
  sortStrings(small, 0, 10, 0);  // a count beyond the list sorts what is there
  EXPECT_EQ(small, (std::vector<std::string>{"A", "B"}));
  // A start past the end and a negative start must both return without touching the list.
  sortStrings(small, 5, 3, 0);
  sortStrings(small, -1, 3, 0);
  EXPECT_EQ(small, (std::vector<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace screenkit
