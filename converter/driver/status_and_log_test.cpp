// The status screen, the log and the refusals of whole runs, in-process.
#include <gtest/gtest.h>

#include "converter/driver/korvo_harness_test.h"
#include "tests/support/tiff_writer.h"

namespace driver {
namespace {

using testing_support::CmykTiff;

// Splits at CR LF only, so a bare LF stays inside its record. A CR LF at the very end opens no
// further record: "a\r\nb\r\n" gives a and b. A last piece without CR LF still counts, and empty
// text gives an empty vector, so the size can be compared with the number of log records.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// Leading blanks stay, so an expected text also checks the column where the line starts. On a
// wholly blank row find_last_not_of gives npos, npos + 1 wraps to 0, and erase(0) leaves an empty
// string.
std::string trimmedRow(const platform::Canvas& canvas, int page, int row) {
  std::string text = canvas.rowText(page, row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// StatusScreen counts columns from 1 and substr counts from 0: an item at column 4 is looked for
// at offset 3, one at column 48 at offset 47. A column moved in the drawing code must be moved
// here too.
TEST(KorvoRun, AFinishedJobDrawsItsScreenAndLogsItsRecords) {
  KorvoHarness h;
  CmykTiff{300, 150}.bigEndian().writeFile(h.folder.path() / "IMG.TIF");
  ASSERT_EQ(h.korvo("img.tif /p1 /fout.prn /q2 /g1.5 /b0.8 /c1"), 0);
  const auto log = lines(h.folder.read("Korvo.log"));
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], "06-02-1997:(15:29:00):------Start processing file IMG.TIF-------------");
  // Typed in lower case above, the command line is expected in upper case in the log.
  EXPECT_EQ(log[1], "Command line: IMG.TIF /P1 /FOUT.PRN /Q2 /G1.5 /B0.8 /C1");
  EXPECT_EQ(log[2], "Image size  : 1.00\" X  0.50\"");
  EXPECT_EQ(log[3], "Color Table : OFF");
  EXPECT_EQ(log[4], "Total Processing Time :00:00:00");

  const auto& c = h.canvas;
  EXPECT_EQ(trimmedRow(c, 0, 2), "         Korvo Ver 1.52");
  EXPECT_EQ(c.rowText(0, 4).substr(7, 21), "[Macintosh Tiff Data]");
  EXPECT_EQ(c.rowText(0, 5).substr(3, 7), "IMG.TIF");
  EXPECT_EQ(c.rowText(0, 7).substr(3, 26), "Resolution  300 X 150     ");
  EXPECT_EQ(c.rowText(0, 8).substr(3, 6), "32 Bit");
  EXPECT_EQ(c.rowText(0, 10).substr(13, 13), "[Output Data]");
  EXPECT_EQ(c.rowText(0, 11).substr(3, 34), "Output to HP Design Jet on OUT.PRN");
  // 300 and 150 dots at 300 to the inch. Each number is padded to five characters, which gives the
  // second blank before 1.00 and 0.50.
  EXPECT_EQ(c.rowText(0, 12).substr(3, 26), "Image size  1.00\" X  0.50\"");
  // The second figure is lines per inch: resolution 300 divided by quality 2.
  EXPECT_EQ(c.rowText(0, 13).substr(3, 24), "Resolution 300 X 150 Dpi");
  EXPECT_EQ(c.rowText(0, 14).substr(3, 20), "Photo Quality dither");
  EXPECT_EQ(c.rowText(0, 4).substr(53, 17), "[Current Options]");
  EXPECT_EQ(c.rowText(0, 5).substr(47, 18), "Gamma       : 1.5 ");
  EXPECT_EQ(c.rowText(0, 6).substr(47, 17), "Brightness  : .8 ");
  EXPECT_EQ(c.rowText(0, 7).substr(47, 16), "Copies      : 1 ");
  EXPECT_EQ(c.rowText(0, 8).substr(47, 17), "Duplex      : OFF");
  EXPECT_EQ(c.rowText(0, 9).substr(47, 17), "Color Table : OFF");
  EXPECT_EQ(c.rowText(0, 18).substr(40, 20), "Press Escape to quit");
  // The last line of a complete job: 150 lines at quality 2.
  EXPECT_EQ(c.rowText(0, 17).substr(3, 25), "File Size        : 22800 ");
  EXPECT_EQ(c.rowText(0, 18).substr(3, 23), "Scanline Number  : 150 ");
  EXPECT_EQ(c.rowText(0, 19).substr(3, 23), "Percent Complete : 100 ");
  EXPECT_EQ(c.rowText(0, 14).substr(43, 14), "Time remaining");
  EXPECT_EQ(c.rowText(0, 16).substr(46, 8), "00:00:00");
  // A frame pixel in the frame colour, the tone graph's box in grey and red.
  EXPECT_EQ(c.pixel(0, 14, 60), 12);
  EXPECT_EQ(c.pixel(0, 501, 200), 4);
  // This point lies inside the red box but off the ink curves, so the grey fill must still show
  // there.
  EXPECT_EQ(c.pixel(0, 560, 150), 8);
}

TEST(KorvoRun, EscapeIsSeenOnEveryFifthLineAndLogsTheAbort) {
  KorvoHarness h;
  CmykTiff{16, 1000}.writeFile(h.folder.path() / "IMG.TIF");
  // 89 other keys, consumed one per fifth line and ignored; Escape at line 450.
  for (int i = 0; i < 89; ++i) h.console.key('a');
  h.console.key(27, 1);
  EXPECT_EQ(h.korvo("IMG.TIF /P1 /FOUT.PRN /C3"), platform::status::kStopped);
  const auto log = lines(h.folder.read("Korvo.log"));
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[4], "Processing Aborted at 45%");
  // Part of a job is no job: neither the temporary file nor the named one.
  EXPECT_FALSE(h.folder.exists("~Temp.rle"));
  EXPECT_FALSE(h.folder.exists("OUT.PRN"));
}

TEST(KorvoRun, AJobToThePortStoppedWithEscapeEndsWithTheTrailer) {
  KorvoHarness h;
  CmykTiff{16, 100}.writeFile(h.folder.path() / "IMG.TIF");
  h.console.key(27, 1);
  EXPECT_EQ(h.korvo("IMG.TIF /P2"), platform::status::kStopped);
  // The header, the rows sent so far and the trailer reach the printer.
  const std::string job = h.folder.read("lpt1");
  EXPECT_TRUE(job.starts_with("\x1B*t")) << job.substr(0, 8);
  // The trailer is six bytes, in PCL the end of raster graphics and then a reset. The second
  // escape is written in octal because E is a hex digit and "\x1BE" would be read as a single
  // number.
  EXPECT_EQ(job.substr(job.size() - 6), "\x1B*rC\033E");
  EXPECT_EQ(lines(h.folder.read("Korvo.log")).back(), "Processing Aborted at 5%");
}

// The command has /I but no /P. A run without /P is otherwise refused with kNoPrinter, so status 0
// shows that the report ended the run before the printer was looked at.
TEST(KorvoRun, TheTagReportComesBeforeThePrinterCheck) {
  KorvoHarness h;
  CmykTiff{640, 4}.writeFile(h.folder.path() / "IMG.TIF");
  h.console.key(13);
  EXPECT_EQ(h.korvo("IMG.TIF /I"), 0);
  const auto& c = h.canvas;
  EXPECT_EQ(trimmedRow(c, 0, 1), "   Tag Data             Tag Descriptions");
  EXPECT_EQ(trimmedRow(c, 0, 2), " ID   Tp ln       data");
  bool widthLine = false;
  // The rows are searched so that the test does not depend on where the width entry lands. In
  // TIFF, tag 256 is the image width and type 3 a 16-bit number; here it has one value, 640.
  for (int row = 4; row <= 25; ++row) widthLine |= trimmedRow(c, 0, row) == " 256  3   1        640  Image Width";
  EXPECT_TRUE(widthLine) << trimmedRow(c, 0, 5);
  EXPECT_FALSE(h.folder.exists("Korvo.log"));  // nothing logged before the start of processing
}

TEST(KorvoRun, RefusalsShowTheirWordsAndLeaveTheirLogRecords) {
  struct Case {
    const char* commandLine;
    int status;
    int row;
    const char* line;
    // Counts the refusal's own record as well. 0 stands for a run refused before its record was
    // started.
    size_t logLines;
  } cases[] = {
      // clang-format off
      {"IMG.TIF /P1 /S36", 9, 10, "   Errcode 9: Incorrect output size. Format is in inches /S21X35\" with no spaces", 4},
      {"IMG.TIF /P1 /TC:\\T\\X.TBL", 13, 10, "   Errcode 13: C:\\T\\X.TBL is not a valid ColorTable.", 4},
      {"RGB.TIF /P1", 10, 10, "   Errcode 10: File is not CMYK Format", 4},
      {"IMG.TIF", platform::status::kNoPrinter, 5, "No Printer Specified   /P option", 0},
      {"LZW.TIF /P1 /I", 11, 10, "   Errcode 11: Compressed Tiff not yet supported", 0},
      // clang-format on
  };
  // Each case gets a new harness and all three images, so no log or screen text carries over from
  // the case before.
  for (const auto& c : cases) {
    KorvoHarness h;
    CmykTiff{8, 8}.writeFile(h.folder.path() / "IMG.TIF");
    CmykTiff{8, 8}.samples(3).writeFile(h.folder.path() / "RGB.TIF");
    CmykTiff{8, 8}.compression(5).writeFile(h.folder.path() / "LZW.TIF");
    // One byte short of the 2048 a colour table must have. The second case reaches it as
    // C:\T\X.TBL, the part of its option after /T.
    h.folder.write("T/X.TBL", std::string(2047, '\0'));
    EXPECT_EQ(h.korvo(c.commandLine), c.status) << c.commandLine;
    EXPECT_EQ(trimmedRow(h.canvas, 0, c.row), c.line) << c.commandLine;
    // The numbered errors stand on row 10 and are followed by this prompt on row 12. The
    // missing-printer text stands on row 5 and is not checked for one.
    if (c.row == 10) {
      EXPECT_EQ(trimmedRow(h.canvas, 0, 12), "   Press any key to Quit - Thank you for using Korvo!") << c.commandLine;
    }
    const std::string log = h.folder.exists("Korvo.log") ? h.folder.read("Korvo.log") : "";
    const auto logged = lines(log);
    EXPECT_EQ(logged.size(), c.logLines) << c.commandLine;
    // A refusal after the start of the record ends it with its words.
    if (c.logLines > 0) {
      // substr(3) takes off the three blanks in front of column 4: "   Errcode 9: ..." on the
      // screen is "Refused: Errcode 9: ..." in the log.
      EXPECT_EQ(logged.back(), "Refused: " + std::string(c.line).substr(3)) << c.commandLine;
    }
  }
}

// An installed program: its log in the state folder, its default colour
// table in the configuration folder (both outside every drive, reached as
// the host PC reaches them), a table in the current directory first.
struct InstalledKorvo : KorvoHarness {
  // The brackets are not letters, so these two drives cannot clash with a lettered one. Neither
  // folder is created here: a test that needs one, or needs it to be blocked, writes it into home
  // first.
  InstalledKorvo() {
    drives.addHiddenDrive('[', (home.path() / "state").string());
    drives.addHiddenDrive(']', (home.path() / "config").string());
    machine.stateFolder = "[:\\";
    machine.configFolder = "]:\\";
    CmykTiff{8, 8}.writeFile(folder.path() / "IMG.TIF");
  }
  // A record that is not there comes back as a readable text, so the comparison fails with a
  // message instead of reading past the end of the vector.
  std::string logLine(size_t n) const {
    const auto log = lines(home.read("state/Korvo.log"));
    return n < log.size() ? log[n] : "(no line " + std::to_string(n) + ")";
  }
  // Kept apart from the harness's own folder, so a test can tell a file in the current directory
  // from one in the installed folders.
  testing_support::TempFolder home;
};

TEST(KorvoRun, AnInstalledProgramLogsInItsStateFolderAndSaysWhere) {
  InstalledKorvo h;
  ASSERT_EQ(h.korvo("IMG.TIF /P1 /FOUT.PRN"), 0);
  EXPECT_FALSE(h.folder.exists("Korvo.log"));
  EXPECT_EQ(h.logLine(1), "Command line: IMG.TIF /P1 /FOUT.PRN");
  EXPECT_EQ(h.logLine(3), "Color Table : OFF");
  // The log is named by its host path, not by the "[:" drive. showMessage keeps 74 characters and
  // "Log: " takes five, so the comparison holds for paths of up to 69.
  EXPECT_EQ(trimmedRow(h.canvas, 0, 23), "   Log: " + (h.home.path() / "state/Korvo.log").string());
  // The streamed front() is evaluated only when the expectation fails, and the list then has an
  // entry.
  EXPECT_TRUE(h.run.farewell.empty()) << h.run.farewell.front();

  // Beside the program, the band's last row stays empty, as on DOS.
  KorvoHarness portable;
  CmykTiff{8, 8}.writeFile(portable.folder.path() / "IMG.TIF");
  ASSERT_EQ(portable.korvo("IMG.TIF /P1 /FOUT.PRN"), 0);
  EXPECT_EQ(trimmedRow(portable.canvas, 0, 23), "");
}

TEST(KorvoRun, AnInstalledProgramTakesTheDefaultColorTableFromItsConfigurationFolder) {
  InstalledKorvo h;
  // Zeros are enough here, because a table is accepted by its size of 2048 bytes and not by its
  // levels.
  h.home.write("config/Korvo.Tbl", std::string(2048, '\0'));
  ASSERT_EQ(h.korvo("IMG.TIF /P1 /FOUT.PRN"), 0);
  EXPECT_EQ(h.logLine(3), "Color Table : " + (h.home.path() / "config/Korvo.Tbl").string());
  EXPECT_EQ(h.canvas.rowText(0, 9).substr(47, 23), "Color Table : Korvo.Tbl");

  // One in the current directory comes first.
  InstalledKorvo here;
  // This table is one byte short. Had it been chosen, the run would have ended with status 13, so
  // success shows that the one in the current directory was taken.
  here.home.write("config/Korvo.Tbl", std::string(2047, '\0'));
  here.folder.write("Korvo.Tbl", std::string(2048, '\0'));
  ASSERT_EQ(here.korvo("IMG.TIF /P1 /FOUT.PRN"), 0);
  EXPECT_EQ(here.logLine(3), "Color Table : Korvo.Tbl");

  // A broken one is named by its host path.
  InstalledKorvo broken;
  broken.home.write("config/Korvo.Tbl", std::string(2047, '\0'));
  EXPECT_EQ(broken.korvo("IMG.TIF /P1 /FOUT.PRN"), 13);
  // (the line runs on into row 11)
  EXPECT_EQ(broken.canvas.rowText(0, 10) + trimmedRow(broken.canvas, 0, 11),
            "   Errcode 13: " + (broken.home.path() / "config/Korvo.Tbl").string() + " is not a valid ColorTable.");
}

TEST(KorvoRun, AStateFolderThatCannotBeMadeCostsOneWarningNamingIt) {
  InstalledKorvo h;
  // A plain file takes the name, so the folder cannot be created. The job must still succeed, with
  // the warning as its only trace.
  h.home.write("state", "a file where the folder should be");
  ASSERT_EQ(h.korvo("IMG.TIF /P1 /FOUT.PRN"), 0);
  ASSERT_EQ(h.run.farewell.size(), 1u);
  EXPECT_EQ(h.run.farewell[0],
            "Korvo: warning: the log " + (h.home.path() / "state/Korvo.log").string() + " could not be written");
}

TEST(KorvoRun, AnEmptyCommandLineHandsOverToTheFrontEnd) {
  KorvoHarness h;
  // This key is queued before the run and must not show up among the characters read back below,
  // which have to be the front end's command alone.
  h.console.key('x');
  EXPECT_EQ(h.korvo("   "), 0);
  std::string typed;
  while (auto key = h.machine.keyboard().pop()) typed += static_cast<char>(key->character);
  EXPECT_EQ(typed, "Kgui\r");
  EXPECT_EQ(trimmedRow(h.canvas, 0, 4), "   Initializing Tables.........");
}

}  // namespace
}  // namespace driver
