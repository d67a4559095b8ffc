/*
 * Checks the path functions on fixed examples, with no machine or drive set up. One table runs
 * three functions over the same paths, so a change to their shared cut shows in each of them; the
 * second test covers joining, roots and upper case.
 */
#include "platform/dos/dos_path.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DosPath, FolderAndName) {
  struct Case {
    const char* path;
    const char* folderPart;
    const char* namePart;
    const char* folderPath;
  } cases[] = {
      // clang-format off
      {"X.TIF",           "",          "X.TIF", "."},
      {"C:X.TIF",         "C:",        "X.TIF", "C:"},
      {"C:\\X.TIF",       "C:\\",      "X.TIF", "C:\\"},
      {"\\X.TIF",         "\\",        "X.TIF", "\\"},
      {"C:\\ART\\X.TIF",  "C:\\ART\\", "X.TIF", "C:\\ART"},
      {"..\\X.TIF",       "..\\",      "X.TIF", ".."},
      {"C:\\ART\\",       "C:\\ART\\", "",      "C:\\ART"},
      {"\\\\X.TIF",       "\\\\",      "X.TIF", "\\\\"},       // an empty folder name names no folder
      {"C:\\A\\\\X.TIF",  "C:\\A\\\\", "X.TIF", "C:\\A\\\\"},
      {"",                "",          "",      "."},
      // clang-format on
  };
  // A failure prints the path, since the same three checks serve the whole table.
  for (const auto& c : cases) {
    EXPECT_EQ(folderPart(c.path), c.folderPart) << c.path;
    EXPECT_EQ(namePart(c.path), c.namePart) << c.path;
    EXPECT_EQ(folderPath(c.path), c.folderPath) << c.path;
  }
}

TEST(DosPath, JoinRootAndCase) {
  EXPECT_EQ(joinPath("C:\\ART", "X.TIF"), "C:\\ART\\X.TIF");
  EXPECT_EQ(joinPath("C:\\", "X.TIF"), "C:\\X.TIF");
  EXPECT_EQ(joinPath("C:", "X.TIF"), "C:X.TIF");
  EXPECT_EQ(joinPath("", "X.TIF"), "X.TIF");
  EXPECT_TRUE(isRoot("\\"));
  EXPECT_TRUE(isRoot("d:\\"));
  // A drive without a backslash is its current folder, which may lie anywhere on it.
  EXPECT_FALSE(isRoot("C:"));
  EXPECT_FALSE(isRoot("\\\\"));
  EXPECT_FALSE(isRoot("C:\\ART"));
  // Byte 82h, an accented e in code page 437, must come through unchanged.
  EXPECT_EQ(upperCase("c:\\art\\caf\x82.tif"), "C:\\ART\\CAF\x82.TIF");  // only a to z
}

}  // namespace
}  // namespace platform
