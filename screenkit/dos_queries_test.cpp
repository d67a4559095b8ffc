// Built once the platform library has the drive services (see CMakeLists.txt).
#include "screenkit/dos_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/dos/dos_drives.h"
#include "screenkit/strings.h"
#include "tests/support/temp_folder.h"

namespace screenkit {
namespace {

// C: over a folder with three files and three subfolders (one of them with
// a folder of its own); D: over ART; M: over a folder that does not exist,
// like a floppy drive without a disk.
struct Drives {
  Drives()
      : drives({{'C', root()}, {'D', root() + "/ART"}, {'M', root() + "/missing"}}, 'C', "\\"),
        machine(clock, drives, console) {}
  std::string root() {
    // Called once per drive in the map while drives is being constructed; the flag lets the first
    // call alone write the files.
    if (!made) {
      folder.write("IMAGE.TIF", "x");
      folder.write("poster print.tif", "xy");
      folder.write("KORVO.TBL", "z");
      folder.write("ART/SUB/INSIDE.TIF", "x");
      folder.write("ART/A.TIF", "x");
      folder.write("PLOTS/P.TIF", "x");
      folder.write("-OLD/O.TIF", "x");
      made = true;
    }
    return folder.path().string();
  }
  // Members are initialised in the order they are declared, so made and folder have to stay above
  // drives, whose initialiser calls root(). Likewise clock, console and drives come before
  // machine, which is handed them.
  bool made = false;
  testing_support::TempFolder folder;
  platform::FakeClock clock;
  platform::ScriptedConsole console;
  platform::DosDrives drives;
  platform::Machine machine;
};

// The list has items + 1 strings, as item 0 is the specification at its own length. The default
// width of 12 holds a full 8.3 name: eight characters, the point and three more.
std::vector<std::string> listOf(std::string fileSpec, int items, size_t width = 12) {
  std::vector<std::string> list(static_cast<size_t>(items) + 1, std::string(width, ' '));
  list[0] = std::move(fileSpec);
  return list;
}

TEST(DosQueries, DrivesAndCurrentDirectories) {
  Drives d;
  EXPECT_EQ(currentDriveLetter(d.machine), 'C');
  EXPECT_EQ(driveIsValid(d.machine, "d"), -1);
  EXPECT_EQ(driveIsValid(d.machine, "D:\\ANY"), -1);
  // E is not in the drive map, so the switch does not take and the letter read back is still C.
  EXPECT_EQ(driveIsValid(d.machine, "E"), 0);
  EXPECT_EQ(driveIsValid(d.machine, ""), 0);
  EXPECT_EQ(currentDriveLetter(d.machine), 'C');  // put back after each test

  EXPECT_EQ(currentDirectory(d.machine, ""), "\\");
  ASSERT_TRUE(d.drives.setCurrentDirectory("\\ART\\SUB"));
  EXPECT_EQ(currentDirectory(d.machine, ""), "\\ART\\SUB");
  EXPECT_EQ(currentDirectory(d.machine, "c"), "\\ART\\SUB");
  // Each drive has a current directory of its own: the change above was made on C, so D is still
  // at its root.
  EXPECT_EQ(currentDirectory(d.machine, "D"), "\\");
  EXPECT_EQ(currentDirectory(d.machine, "Q"), "");
}

TEST(DosQueries, CountsFilesAndSubdirectories) {
  Drives d;
  EXPECT_EQ(countFiles(d.machine, "C:\\*.*"), 3);
  EXPECT_EQ(countFiles(d.machine, "C:\\*.TIF"), 2);
  EXPECT_EQ(countFiles(d.machine, "C:\\NONE.*"), 0);
  EXPECT_EQ(countSubdirectories(d.machine, "C:\\*.*"), 3);
  // below the root DOS lists "." and "..", which are not counted
  EXPECT_EQ(countSubdirectories(d.machine, "C:\\ART\\*.*"), 1);
  EXPECT_EQ(countFiles(d.machine, "C:\\ART\\*.*"), 1);
  // Without a backslash after the colon the search starts in D's current directory, here the root,
  // which lies over ART and holds A.TIF.
  EXPECT_EQ(countFiles(d.machine, "D:*.TIF"), 1);
  EXPECT_EQ(countFiles(d.machine, ""), 0);
  // The length is 3 + 58 + 4 = 65, one more than the limit.
  EXPECT_EQ(countFiles(d.machine, "C:\\" + std::string(58, 'A') + "\\*.*"), 0);  // over 64 characters
}

TEST(DosQueries, ReadsNamesIntoTheirItems) {
  Drives d;
  auto dirs = listOf("C:\\*.*", countSubdirectories(d.machine, "C:\\*.*"));
  readDirectoryNames(d.machine, dirs);
  // Sorting makes the check independent of the search order; it starts at item 1 to leave the
  // specification in front.
  std::sort(dirs.begin() + 1, dirs.end());
  EXPECT_EQ(dirs, (std::vector<std::string>{"C:\\*.*", "-OLD        ", "ART         ", "PLOTS       "}));

  auto files = listOf("C:\\*.*", countFiles(d.machine, "C:\\*.*"));
  readFileNames(d.machine, files);
  sortStrings(files, 1, 3, 0);
  // The long name with a blank in it is listed under a short name of exactly twelve characters, so
  // its item has no blanks at the end.
  EXPECT_EQ(files, (std::vector<std::string>{"C:\\*.*", "IMAGE.TIF   ", "KORVO.TBL   ", "POS~W77M.TIF"}));

  auto sub = listOf("C:\\ART\\*.*", 1);
  readDirectoryNames(d.machine, sub);
  EXPECT_EQ(sub[1], "SUB         ");
}

TEST(DosQueries, NeverWritePastTheList) {
  Drives d;
  auto shortList = listOf("C:\\*.*", 1);  // three files found, room for one
  readFileNames(d.machine, shortList);
  ASSERT_EQ(shortList.size(), 2u);
  EXPECT_EQ(shortList[1].size(), 12u);
  // Which of the three names lands here depends on the search order, so the test asks just that
  // something was written.
  EXPECT_NE(shortList[1], std::string(12, ' '));

  auto narrow = listOf("C:\\*.TIF", 2, 5);  // items keep their length
  readFileNames(d.machine, narrow);
  std::sort(narrow.begin() + 1, narrow.end());
  EXPECT_EQ(narrow[1], "IMAGE");
  EXPECT_EQ(narrow[2], "POS~W");

  auto wide = listOf("C:\\*.TBL", 1, 15);
  readFileNames(d.machine, wide);
  EXPECT_EQ(wide[1], "KORVO.TBL      ");

  std::vector<std::string> empty;
  // There is no item 0 to read, so both calls must return before they reach list.front(), which is
  // undefined for an empty vector.
  readFileNames(d.machine, empty);
  readDirectoryNames(d.machine, empty);
  EXPECT_TRUE(empty.empty());
}

TEST(DosQueries, ADriveThatCannotBeReadFindsNothing) {
  Drives d;
  EXPECT_EQ(countFiles(d.machine, "M:\\*.*"), 0);
  EXPECT_EQ(countSubdirectories(d.machine, "M:\\*.*"), 0);
  auto list = listOf("M:\\*.*", 2);
  readFileNames(d.machine, list);
  readDirectoryNames(d.machine, list);
  // With no names found, no item is written, not even with blanks.
  EXPECT_EQ(list, listOf("M:\\*.*", 2));
}

}  // namespace
}  // namespace screenkit
