/*
 * Checks the pattern search, the file name cut and the date and time texts on fixed values. The
 * search table mixes plain matches with empty input, a pattern longer than its text and a start
 * beyond the end.
 */
#include "platform/dos/dos_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(FindLastPattern, RightmostMatchAtOrBeforeStart) {
  struct Case {
    int32_t start;
    const char* text;
    const char* pattern;
    int32_t out;
  } cases[] = {
      // clang-format off
      {-1, "C:\\A\\B\\C.TIF", "\\", 7}, {6, "C:\\A\\B\\C.TIF", "\\", 5}, {-1, "ABCABC", "B?", 5},
      {-1, "", "\\", 0},                {-1, "ABC", "", 0},             {-1, "AB", "ABC", 0},
      {-1, "Korvo.Tbl", "\\", 0},       {2, "ABCABC", "?", 2},          {99, "ABCABC", "C", 6},
      // clang-format on
  };
  for (const auto& c : cases)
    EXPECT_EQ(findLastPattern(c.start, c.text, c.pattern), c.out) << c.text << " / " << c.pattern;
}

TEST(FileNameOnly, AfterTheLastBackslash) {
  EXPECT_EQ(fileNameOnly("Korvo.Tbl"), "Korvo.Tbl");
  EXPECT_EQ(fileNameOnly("C:\\A\\B.TBL"), "B.TBL");
  // A path that ends in a backslash has an empty file name, not the name of its last folder.
  EXPECT_EQ(fileNameOnly("C:\\TABLES\\"), "");
}

TEST(DosDateTimeText, RoundedToTheSecond) {
  DosDateTime t;
  // 50 hundredths is the smallest value that rounds up, and here it carries through seconds and
  // minutes into the hour.
  t.year = 1997, t.month = 6, t.day = 2, t.hour = 23, t.minute = 59, t.second = 59, t.hundredths = 50;
  EXPECT_EQ(timeText(t), "24:00:00");
  EXPECT_EQ(dateText(t), "06-02-1997");
  t.hundredths = 49;
  EXPECT_EQ(timeText(t), "23:59:59");
}

}  // namespace
}  // namespace platform
