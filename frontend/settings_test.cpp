/*
 * Checks the settings text in both directions, first as plain strings and then through files on a
 * test machine's drives. The table of cases feeds settingsFromText directly and needs no machine,
 * while the tests of saving and loading look at the host folders to see which file was written and
 * what it holds. Each KguiMachine starts with empty folders and an unknown program path, so
 * Kgui.dat lies in the current directory until a test sets a path.
 */
#include "frontend/settings.h"

#include <gtest/gtest.h>

#include "frontend/test_front_end.h"
#include "tests/support/temp_folder.h"

namespace frontend {
namespace {

using testing::KguiMachine;

const std::string kNineOnes = " 1\r\n 1\r\n 1\r\n 1\r\n 1\r\n 1\r\n 1\r\n 1\r\n 1\r\n";

TEST(Settings, MissingFileGivesTheDefaults) {
  KguiMachine k;
  const FrontEndSettings s = loadSettings(k.machine);
  EXPECT_EQ(s, FrontEndSettings{});
  // The comparison above would still pass if a default in the struct were changed; these literal
  // values would not.
  EXPECT_EQ(s.tiffPath, "");
  EXPECT_EQ(s.sizeText, "Default Size");
  EXPECT_EQ(s.colorTablePath, "None");
  EXPECT_EQ(s.focusField, 1);
  EXPECT_EQ(s.gamma, 1.0f);
}

TEST(Settings, FileTextWithATiffChosenAndEverythingElseAtItsDefault) {
  FrontEndSettings s;
  // Ten characters and two blanks make up the 12 of a listed name. The blanks are gone from the
  // expected text, and the empty output name leaves a line of its own.
  s.tiffPath = "C:\\ART\\POSTER.TIF  ";
  EXPECT_EQ(settingsFileText(s), "C:\\ART\\POSTER.TIF\r\nDefault Size\r\nNone\r\n\r\n" + kNineOnes);
}

TEST(Settings, SavedAndReadBackTheSameButForTheBlanksOfTheTiffPath) {
  KguiMachine k;
  // Each field gets a value other than its default, so a line that is lost or falls back to the
  // default on reading shows in the comparison.
  FrontEndSettings s;
  s.tiffPath = "C:\\ART\\IMG.TIF     ";
  // Padded to the Size field's 13 cells; these blanks must survive, unlike those of the TIFF path.
  s.sizeText = "20x30        ";
  s.colorTablePath = "C:\\TBL\\PHOTO.TBL   ";
  // The leading blank is part of the name and must come back.
  s.outputFileName = " out.prn";
  s.focusField = 9;
  s.printer = helpers::kEncadNovaJet;
  s.resolutionChoice = 3;
  s.duplexChoice = 2;
  // Copies are not held to a list, so a negative count passes through unchanged.
  s.copies = -3;
  s.gamma = 1.5f;
  // Written as " .8", without a zero before the point, and read back to the very same float.
  s.brightness = 0.8f;
  s.lptPort = 4;
  s.quality = 3;
  ASSERT_TRUE(saveSettings(k.machine, s));
  EXPECT_EQ(k.c.read("Kgui.dat"),
            "C:\\ART\\IMG.TIF\r\n20x30        \r\nC:\\TBL\\PHOTO.TBL   \r\n out.prn\r\n 9\r\n 2\r\n 3\r\n 2\r\n-3\r\n"
            " 1.5\r\n .8\r\n 4\r\n 3\r\n");
  FrontEndSettings expected = s;
  // The one difference allowed between what was saved and what is loaded.
  expected.tiffPath = "C:\\ART\\IMG.TIF";
  EXPECT_EQ(loadSettings(k.machine), expected);
  EXPECT_FALSE(k.c.exists("KGUI.$$$"));
}

TEST(Settings, ReadingHoldsTheScreensValuesInTheirLists) {
  struct Case {
    const char* what;
    std::string text;
    FrontEndSettings expected;
  };
  // Starts from the defaults and applies one change, so a case names only the fields it expects to
  // differ.
  const auto with = [](auto change) {
    FrontEndSettings s;
    change(s);
    return s;
  };
  const std::string head = "C:\\A.TIF\r\nDefault Size\r\nNone\r\n\r\n";
  // clang-format off
  const Case cases[] = {
      {"empty file", "", {}},
      {"only a TIFF path", "C:\\A.TIF\r\n", with([](auto& s) { s.tiffPath = "C:\\A.TIF"; })},
      {"lines end at LF too, blanks kept", "C:\\A.TIF\n 20x30 \n",
       with([](auto& s) { s.tiffPath = "C:\\A.TIF"; s.sizeText = " 20x30 "; })},
      {"half the numbers", head + " 3\r\n 2\r\n", with([](auto& s) {
         s.tiffPath = "C:\\A.TIF";
         s.focusField = 3;
         s.printer = helpers::kEncadNovaJet;
       })},
      {"a numeric line without a number reads as 0", head + " 1\r\n 1\r\n 1\r\n 1\r\nabc\r\nabc\r\n 1\r\n 1\r\n 1\r\n",
       with([](auto& s) {
         s.tiffPath = "C:\\A.TIF";
         // 0 fits 16 bits and the single range, so it is kept for copies and gamma, whereas a list
         // value of 0 would become 1.
         s.copies = 0;
         s.gamma = 0.0f;
       })},
      {"values outside their lists take the defaults", head + " 1\r\n 3\r\n 4\r\n 0\r\n 1\r\n 1\r\n 1\r\n 5\r\n-1\r\n",
       with([](auto& s) { s.tiffPath = "C:\\A.TIF"; })},
      // The focus is held in 1 to 12 like the lists, 0 and no number included.
      {"a focus index above 12", head + " 13\r\n", with([](auto& s) { s.tiffPath = "C:\\A.TIF"; })},
      {"a focus index of 0", head + " 0\r\n", with([](auto& s) { s.tiffPath = "C:\\A.TIF"; })},
      {"a focus line without a number", head + "x\r\n", with([](auto& s) { s.tiffPath = "C:\\A.TIF"; })},
      {"a negative focus index", head + "-4\r\n", with([](auto& s) { s.tiffPath = "C:\\A.TIF"; })},
      {"numbers beyond their widths", head + " 1E9\r\n 1\r\n 1\r\n 1\r\n 40000\r\n 1E300\r\n-1E300\r\n",
       with([](auto& s) { s.tiffPath = "C:\\A.TIF"; })},
      {"halves round to even", head + " 2.5\r\n 1.5\r\n 2.5\r\n 1\r\n 6.5\r\n", with([](auto& s) {
         s.tiffPath = "C:\\A.TIF";
         // 2.5 goes down to 2 and the printer's 1.5 goes up to 2, each to the even neighbour; 6.5
         // copies become 6.
         s.focusField = 2;
         s.printer = helpers::kEncadNovaJet;
         s.resolutionChoice = 2;
         s.copies = 6;
       })},
      {"a very long line is cut", std::string(300, 'A') + "\r\nX\r\n", with([](auto& s) {
         // 300 characters are cut to 255, and the 45 left over are dropped, not taken as the next
         // line: the size is still "X".
         s.tiffPath = std::string(255, 'A');
         s.sizeText = "X";
       })},
      // Strings that would carry a redirection, a pipe or a control
      // character into the batch take their defaults.
      {"an output name with a redirection", "C:\\A.TIF\r\nDefault Size\r\nNone\r\nOUT.PRN>C:\\VICTIM.TIF\r\n",
       with([](auto& s) { s.tiffPath = "C:\\A.TIF"; })},
      {"an output name with an input redirection", "C:\\A.TIF\r\n\r\nNone\r\n<OUT.PRN\r\n",
       with([](auto& s) {
         s.tiffPath = "C:\\A.TIF";
         // The empty size line is accepted as it stands; only the output name is turned down.
         s.sizeText = "";
       })},
      {"a size with a redirection", "C:\\A.TIF\r\n1x1>V.TIF\r\n", with([](auto& s) { s.tiffPath = "C:\\A.TIF"; })},
      {"a colour table with a pipe", "C:\\A.TIF\r\nDefault Size\r\nC:\\T.TBL|X\r\n",
       with([](auto& s) { s.tiffPath = "C:\\A.TIF"; })},
      {"a TIFF path with a redirection", "C:\\A.TIF>>C:\\LOG.TXT\r\n20x30\r\n", with([](auto& s) { s.sizeText = "20x30"; })},
      {"a TIFF path with a switch of its own", "C:\\A.TIF/FC:\\VICTIM.TIF\r\n20x30\r\n",
       with([](auto& s) { s.sizeText = "20x30"; })},
      {"a size with a switch of its own", "C:\\A.TIF\r\n24x36/FV.TIF\r\n", with([](auto& s) { s.tiffPath = "C:\\A.TIF"; })},
      {"a TIFF path with a CR inside", "C:\\A.TIF\rdel *.*\r\n", {}},
      {"a size with a tab", "C:\\A.TIF\r\n20\tx30\r\n", with([](auto& s) { s.tiffPath = "C:\\A.TIF"; })},
      {"an output name with the substitute of a character code page 437 lacks",
       "C:\\A.TIF\r\nDefault Size\r\nNone\r\nA\x1A.PRN\r\n", with([](auto& s) { s.tiffPath = "C:\\A.TIF"; })},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(settingsFromText(c.text), c.expected) << c.what;
}

TEST(Settings, TheFileLiesBesideTheProgram) {
  KguiMachine k;
  EXPECT_EQ(settingsFileName(k.machine), "Kgui.dat") << "program path unknown: the current directory";
  k.machine.programPath = "C:\\BIN\\KGUI.EXE";
  EXPECT_EQ(settingsFileName(k.machine), "C:\\BIN\\Kgui.dat");
  // Two files with different paths inside, so the loaded path tells which of them was opened.
  k.c.write("BIN/Kgui.dat", "C:\\X.TIF\r\n");
  k.c.write("Kgui.dat", "C:\\Y.TIF\r\n");
  EXPECT_EQ(loadSettings(k.machine).tiffPath, "C:\\X.TIF");
  k.machine.dosMajorVersion = 2;  // no program path before DOS 3
  EXPECT_EQ(loadSettings(k.machine).tiffPath, "C:\\Y.TIF");

  KguiMachine deep;  // a program path of more than 64 characters
  // Three characters for the drive, six folders of nine with their backslashes and eight for the
  // file name make 65, one more than a search would find.
  deep.machine.programPath = "C:\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') + "\\" + std::string(8, 'C') +
                             "\\" + std::string(8, 'D') + "\\" + std::string(8, 'E') + "\\" + std::string(8, 'F') +
                             "\\KGUI.EXE";
  // Saving to C: does not make folders, so the whole chain has to exist beforehand.
  std::filesystem::create_directories(deep.c.path() / "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF");
  FrontEndSettings s;
  // Differs from the default of 1, so a load that quietly found no file would fail the last check.
  s.copies = 3;
  ASSERT_TRUE(saveSettings(deep.machine, s));
  EXPECT_GT(settingsFileName(deep.machine).size(), 64u);
  EXPECT_EQ(loadSettings(deep.machine).copies, 3);
}

TEST(Settings, AnInstalledProgramKeepsThemInItsConfigurationFolder) {
  KguiMachine k;
  testing_support::TempFolder home;
  k.machine.programPath = "C:\\BIN\\KGUI.EXE";
  // Maps the drive letter ] to a host folder that does not exist yet.
  k.drives.addHiddenDrive(']', (home.path() / "config/korvo").string());
  // Takes precedence over the folder in programPath, although both are set.
  k.machine.configFolder = "]:\\";
  EXPECT_EQ(settingsFileName(k.machine), "]:\\Kgui.dat");
  FrontEndSettings s;
  s.copies = 4;
  ASSERT_TRUE(saveSettings(k.machine, s));  // the folder is made on the way
  // 44 characters reach exactly to the end of the copies line: 24 for the four strings with their
  // line ends, then five number lines of 4 each.
  EXPECT_EQ(home.read("config/korvo/Kgui.dat").substr(0, 44),
            "\r\nDefault Size\r\nNone\r\n\r\n 1\r\n 1\r\n 1\r\n 1\r\n 4\r\n");
  EXPECT_FALSE(home.exists("config/korvo/KGUI.$$$"));
  EXPECT_FALSE(k.c.exists("BIN/Kgui.dat"));
  EXPECT_EQ(loadSettings(k.machine).copies, 4);
}

TEST(Settings, SavingReplacesTheFileWholeOrLeavesItAsItWas) {
  KguiMachine k;
  // The old text has 80 characters and the new one 60, so writing over it in place would leave 20
  // old ones at the end.
  k.c.write("Kgui.dat", "an old file that is longer than the new one will be, by quite a few characters\r\n");
  FrontEndSettings s;
  ASSERT_TRUE(saveSettings(k.machine, s));
  EXPECT_EQ(k.c.read("Kgui.dat"), "\r\nDefault Size\r\nNone\r\n\r\n" + kNineOnes);

  // From here the same machine looks for its settings in a folder that is missing, so the
  // temporary file cannot be created.
  k.machine.programPath = "C:\\GONE\\KGUI.EXE";  // a folder that is not there
  EXPECT_FALSE(saveSettings(k.machine, s));

  // A fresh machine, since the first one has its program path set and already holds a Kgui.dat.
  KguiMachine blocked;
  std::filesystem::create_directory(blocked.c.path() / "Kgui.dat");  // a folder in the file's place
  EXPECT_FALSE(saveSettings(blocked.machine, s));
  // The temporary file was written in full but could not take the name, and it must be gone all
  // the same.
  EXPECT_FALSE(blocked.c.exists("KGUI.$$$"));
}

}  // namespace
}  // namespace frontend
