/*
 * Runs the main screen on a scripted machine until Escape starts the print, then checks what is
 * left in the folders, in the keyboard buffer and in the machine's hand-over record. PrintRun
 * supplies selections that can be printed, and a test alters them or the drives before it runs the
 * screen. Exit status 0 does not prove that a print took place, since a run whose script simply
 * ends gives 0 too. The files, the keystrokes and handOverBatch tell the two apart.
 */
#include "frontend/print_action.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "frontend/command_text.h"
#include "frontend/test_front_end.h"

namespace frontend {
namespace {

using testing::KguiMachine;

constexpr uint8_t kEscape = 27;

struct PrintRun {
  PrintRun() {
    k.frontEnd.settings.tiffPath = "C:\\ART\\POS~W77M.TIF";
    k.frontEnd.settings.outputFileName = "OUT.PRN";
    k.frontEnd.settings.copies = 2;
    // The table name is padded to the 12 characters of a listed name, and the blanks are expected
    // again in both the batch and the settings file.
    k.frontEnd.settings.colorTablePath = "D:\\PHOTO.TBL   ";
    k.frontEnd.startDrive = 'C';
  }
  // Settings, drives and planted files must be in place before this call, because the whole print
  // happens inside it. A result of -1 would mean that the screen returned without ending the
  // program.
  int print() {
    k.key(kEscape);
    return k.runMainScreen();
  }
  KguiMachine k;
};

TEST(PrintAction, WritesTheSettingsAndTheBatchAndLeavesDoKorInTheKeyboard) {
  PrintRun p;
  p.k.machine.programPath = "C:\\BIN\\KGUI.EXE";
  // The folder has to exist, or the settings could not be saved there. With the program in BIN,
  // the settings and the batch land in different folders, so a mix-up shows.
  std::filesystem::create_directory(p.k.c.path() / "BIN");
  p.k.key('x');  // typed ahead: lost
  EXPECT_EQ(p.print(), 0);
  EXPECT_EQ(p.k.c.read("do_kor.bat"),
            "@echo off\r\nKorvo C:\\ART\\POS~W77M.TIF /P1/FOUT.PRN/C2/TD:\\PHOTO.TBL   \r\ndel do_kor.bat >nul\r\n");
  EXPECT_EQ(
      p.k.c.read("BIN/Kgui.dat"),
      "C:\\ART\\POS~W77M.TIF\r\nDefault Size\r\nD:\\PHOTO.TBL   \r\nOUT.PRN\r\n 1\r\n 1\r\n 1\r\n 1\r\n 2\r\n 1\r\n"
      " 1\r\n 1\r\n 1\r\n");
  // Six letters and the Enter: the x typed ahead is not among them.
  EXPECT_EQ(p.k.machine.keyboard().count(), 7);
  // A std::string leaves out the literal's closing NUL, which a loop over the bare literal would
  // expect as an eighth key.
  for (char expected : std::string("do_kor\r")) {
    const auto key = p.k.machine.keyboard().pop();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->character, static_cast<uint8_t>(expected));
    EXPECT_EQ(key->scan, 0);
  }
  EXPECT_FALSE(p.k.c.exists("DO_KOR.$$$"));
  EXPECT_FALSE(p.k.c.exists("BIN/KGUI.$$$"));
  EXPECT_TRUE(p.k.frontEnd.farewell.empty());
  // The hand-over is told which batch it is to run.
  ASSERT_TRUE(p.k.machine.handOverBatch);
  EXPECT_EQ(p.k.machine.handOverBatch->dosName, "do_kor.bat");
  EXPECT_EQ(p.k.machine.handOverBatch->hostPath, (p.k.c.path() / "do_kor.bat").string());
  // The hand-over carries its own copy of the text, which must match the file byte for byte.
  EXPECT_EQ(p.k.machine.handOverBatch->text, p.k.c.read("do_kor.bat"));
}

TEST(PrintAction, TheBatchLandsOnTheStartDrive) {
  PrintRun p;
  // Without the change back to startDrive, the batch would be written to D:.
  p.k.drives.setCurrentDrive('D');  // the picker went to D:
  EXPECT_EQ(p.print(), 0);
  EXPECT_EQ(p.k.drives.currentDrive(), 'C');
  EXPECT_TRUE(p.k.c.exists("do_kor.bat"));
  EXPECT_FALSE(p.k.d.exists("do_kor.bat"));
  EXPECT_TRUE(p.k.c.exists("Kgui.dat")) << "beside the program, whose path is unknown: the current directory";
}

TEST(PrintAction, AnOldBatchIsReplacedWhole) {
  PrintRun p;
  // At 500 characters the old batch is longer than the new one, so a write over it in place would
  // leave a tail of x. Its upper-case name also lets the last check tell the old host file from
  // the new.
  p.k.c.write("DO_KOR.BAT", std::string(500, 'x'));
  EXPECT_EQ(p.print(), 0);
  EXPECT_EQ(p.k.c.read("do_kor.bat"), batchFileText(commandText(p.k.frontEnd.settings)));
  ASSERT_TRUE(p.k.machine.handOverBatch);
  EXPECT_EQ(p.k.machine.handOverBatch->hostPath, (p.k.c.path() / "do_kor.bat").string()) << "the new file";
}

TEST(PrintAction, ABatchThatCannotBeWrittenIsAMessageAndNothingIsHandedOver) {
  PrintRun p;
  // The folder keeps its name and the rename does not replace it, so the write fails at its last
  // step, after the temporary file was filled.
  std::filesystem::create_directory(p.k.c.path() / "do_kor.bat");  // a folder in the batch's place
  testing::ScreenCopy message;
  // The box is gone when the run ends, so the screen is sampled while the program waits, and the
  // first copy that shows the message is kept. This takes the place of the hook that fills
  // lastScreen.
  p.k.console.onPump = [&] {
    const auto now = p.k.copyScreen();
    if (!message.taken && now.text(13, 30, 23) == "Cannot write do_kor.bat") message = now;
  };
  p.k.key(kEscape);
  p.k.key('x');  // takes the message away; then the input ends
  EXPECT_EQ(p.k.runMainScreen(), 0);
  EXPECT_TRUE(message.taken);
  EXPECT_EQ(message.text(14, 26, 28), "Press any key to Continue...");
  EXPECT_TRUE(std::filesystem::is_directory(p.k.c.path() / "do_kor.bat"));
  EXPECT_FALSE(p.k.c.exists("DO_KOR.$$$"));
  EXPECT_EQ(p.k.keyboardText(), "");
  EXPECT_FALSE(p.k.machine.handOverBatch);
}

TEST(PrintAction, SettingsThatCannotBeWrittenDoNotStopThePrint) {
  PrintRun p;
  // The temporary file cannot be made in a folder that is missing, so saving fails before the
  // batch is begun.
  p.k.machine.programPath = "C:\\GONE\\KGUI.EXE";  // the program's folder is not there
  EXPECT_EQ(p.print(), 0);
  EXPECT_TRUE(p.k.c.exists("do_kor.bat"));
  EXPECT_EQ(p.k.keyboardText(), "do_kor\r");
  ASSERT_EQ(p.k.frontEnd.farewell.size(), 1u);
  EXPECT_EQ(p.k.frontEnd.farewell[0], "Kgui: C:\\GONE\\Kgui.dat could not be written; the selections were not kept");
}

TEST(PrintAction, EscapeWithoutATiffLeavesNothingBehind) {
  PrintRun p;
  // The empty path is caught first, ahead of the drive change and the saving, so not even Kgui.dat
  // appears.
  p.k.frontEnd.settings.tiffPath = "";
  p.k.key(kEscape);
  p.k.key('x');
  EXPECT_EQ(p.k.runMainScreen(), 0);
  EXPECT_FALSE(p.k.c.exists("do_kor.bat"));
  EXPECT_FALSE(p.k.c.exists("Kgui.dat"));
  EXPECT_EQ(p.k.keyboardText(), "");
}

// Links planted under the temporary names of the batch and the settings
// are removed, never written through.
TEST(PrintAction, LinksPlantedUnderTheTemporaryNamesLeadNowhere) {
  PrintRun p;
  p.k.machine.programPath = "C:\\BIN\\KGUI.EXE";
  std::filesystem::create_directory(p.k.c.path() / "BIN");
  p.k.c.write("VICTIM.TIF", "precious");
  // The link bears the batch's temporary name and points at the victim; writing through it would
  // destroy "precious".
  std::filesystem::create_symlink(p.k.c.path() / "VICTIM.TIF", p.k.c.path() / "DO_KOR.$$$");
  std::filesystem::create_symlink(p.k.c.path() / "VICTIM.TIF", p.k.c.path() / "BIN" / "KGUI.$$$");
  EXPECT_EQ(p.print(), 0);
  EXPECT_EQ(p.k.c.read("VICTIM.TIF"), "precious");
  EXPECT_EQ(p.k.c.read("do_kor.bat"), batchFileText(commandText(p.k.frontEnd.settings)));
  EXPECT_FALSE(std::filesystem::is_symlink(p.k.c.path() / "do_kor.bat"));
  EXPECT_TRUE(p.k.c.exists("BIN/Kgui.dat"));
  // symlink_status looks at the name itself and does not follow it, so a link left dangling would
  // be found too.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(p.k.c.path() / "DO_KOR.$$$")));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(p.k.c.path() / "BIN" / "KGUI.$$$")));
}

}  // namespace
}  // namespace frontend
