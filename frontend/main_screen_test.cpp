/*
 * Runs Kgui's main screen on a scripted machine and checks what it leaves behind: settings, screen
 * cells, beeps, files and waiting keystrokes. Most tests change the settings, queue keys and
 * clicks, and only then call run, because the main screen never returns to its caller and takes
 * its input from that queue. When the queue is empty the screen ends as on a quit, so a script
 * needs no closing key. A quit clears the live screen, so the layout is checked on a copy kept by
 * the machine, while the settings are read directly afterwards. Start-up and the mouse regions are
 * tested by direct calls.
 */
#include "frontend/main_screen.h"

#include <gtest/gtest.h>

#include <functional>

#include "frontend/test_front_end.h"
#include "platform/pc/keyboard.h"

namespace frontend {
namespace {

using testing::kDoubleTopLeft;
using testing::KguiMachine;
using testing::kSingleTopLeft;
using testing::ScreenCopy;
namespace scan = platform::scan;

// kEnter is the same character as the "\r" that some tests put inside a typed string, so both
// forms end an edit.
constexpr uint8_t kEnter = 13, kEscape = 27, kTab = 9;

// Where one field stands on the screen. Rows and columns count from 1, so the screen runs from (1,
// 1) to (25, 80). The box's top left cell is enough to tell whether the field is framed in the
// double or the single style.
struct FieldPlace {
  int index;
  const char* label;
  int labelRow, labelColumn, boxTop, boxLeft, valueRow, valueColumn;
};
// The index matches the Field enumeration. Blanks at the end of a label are part of the check,
// since the label's full length is compared with the screen.
const FieldPlace kPlaces[] = {
    {1, "Tif File", 6, 5, 5, 17, 6, 19},     {2, "Size   ", 9, 5, 8, 17, 9, 19},
    {3, "Brightness", 9, 45, 8, 57, 9, 58},  {4, "Copies   ", 12, 5, 11, 17, 12, 18},
    {5, "Gamma", 12, 45, 11, 57, 12, 58},    {6, "Color Table", 15, 5, 14, 17, 15, 19},
    {7, "Duplex", 15, 45, 14, 57, 15, 59},   {8, "Printer ", 18, 5, 17, 17, 18, 19},
    {9, "Filename", 18, 45, 17, 57, 18, 59}, {10, "LPT Port ", 21, 5, 20, 17, 21, 18},
    {11, "Quality", 21, 26, 20, 37, 21, 38}, {12, "Resolution", 21, 45, 20, 57, 21, 59},
};

// The main screen on settings changed from the defaults, run on a script.
struct MainRun {
  // The TIFF path is set before the change runs, so a case can replace it or empty it. The change
  // is called here and not kept, so the lambdas may refer to the loop's current case.
  explicit MainRun(const std::function<void(FrontEndSettings&)>& change = {}) {
    k.frontEnd.settings.tiffPath = "C:\\IMG.TIF     ";
    if (change) change(k.frontEnd.settings);
  }
  // Gives back the program's exit code. Everything the script needs must be queued before this
  // call.
  int run() { return k.runMainScreen(); }
  FrontEndSettings& settings() { return k.frontEnd.settings; }
  // The copy the machine kept during the run, not the live screen, which a quit has already
  // blanked.
  const ScreenCopy& screen() const { return k.lastScreen; }
  // The field whose box is drawn in the double style (0 for none).
  int framedField() const {
    int framed = 0;
    for (const auto& p : kPlaces) {
      // A second double frame turns the result into -1 and it stays there, so two framed fields
      // can't pass for one. With fields 2 and 5 framed, the value goes 0, 2, -1.
      if (screen().character(p.boxTop, p.boxLeft) == kDoubleTopLeft) framed = framed == 0 ? p.index : -1;
    }
    return framed;
  }
  KguiMachine k;
};

// The current drive is set and the settings file written before startKgui, which reads both. The
// file's fifth line, " 4", becomes the focus field despite its leading blank.
TEST(MainScreen, StartUpCalibratesNotesTheDriveLoadsTheSettingsAndDrawsTheBackground) {
  KguiMachine k;
  k.drives.setCurrentDrive('D');
  k.d.write("Kgui.dat", "D:\\X.TIF\r\nDefault Size\r\nNone\r\n\r\n 4\r\n");
  startKgui(k.frontEnd);
  EXPECT_GT(k.frontEnd.calibration, 0);
  EXPECT_EQ(k.frontEnd.startDrive, 'D');
  EXPECT_EQ(k.frontEnd.settings.tiffPath, "D:\\X.TIF");
  EXPECT_EQ(k.frontEnd.settings.focusField, 4);
  // startKgui returns to its caller, so the live screen can be copied directly here.
  const ScreenCopy s = k.copyScreen();
  EXPECT_EQ(s.text(1, 1, 80), std::string(80, ' '));
  EXPECT_EQ(s.attribute(1, 1), 0x1F);
  EXPECT_EQ(s.text(2, 11, 10), "Korvo V1.5");
  EXPECT_EQ(s.attribute(2, 11), 0x17);
  // The ten characters of the title fill columns 11 to 20, so column 21 must already have the
  // bar's own attribute again.
  EXPECT_EQ(s.attribute(2, 21), 0x1F);
  // The first cell below the title bar, one in the middle and the last cell of the screen stand
  // for the whole background pattern.
  for (const auto& [row, column] : {std::pair{3, 1}, {13, 40}, {25, 80}}) {
    EXPECT_EQ(s.character(row, column), 176);
    EXPECT_EQ(s.attribute(row, column), 0x01);
  }
}

TEST(MainScreen, TheDialogWithItsTitleFooterLabelsBoxesAndValues) {
  MainRun m;
  EXPECT_EQ(m.run(), 0);
  const ScreenCopy& s = m.screen();
  // Without a copy the checks below would have nothing to read, so the test stops here.
  ASSERT_TRUE(s.taken);
  EXPECT_EQ(s.text(4, 29, 22), "\xCD[Current Selections]\xCD");
  // 201 and 188 are the double-line top left and bottom right corners of code page 437, so the
  // dialog covers rows 4 to 23 and columns 2 to 77.
  EXPECT_EQ(s.character(4, 2), 201);
  EXPECT_EQ(s.character(23, 77), 188);
  EXPECT_EQ(s.attribute(10, 10), 0x70);
  // The shadow lies outside the dialog, below and to the right. It is shifted: on row 24 it starts
  // at column 5, not 4, and on the right it is not yet there on row 4.
  EXPECT_EQ(s.attribute(24, 5), 0x08);
  EXPECT_EQ(s.attribute(24, 78), 0x08);
  EXPECT_EQ(s.attribute(5, 79), 0x08);
  EXPECT_NE(s.attribute(24, 4), 0x08);
  EXPECT_NE(s.attribute(4, 78), 0x08);
  EXPECT_EQ(s.text(23, 7, 12), "<Quit> Alt-Q");
  EXPECT_EQ(s.attribute(23, 7), 0x74);
  EXPECT_EQ(s.text(23, 50, 23), "Press Escape to <Print>");
  EXPECT_EQ(s.attribute(23, 72), 0x71);
  for (const auto& p : kPlaces) {
    EXPECT_EQ(s.text(p.labelRow, p.labelColumn, static_cast<int>(std::string(p.label).size())), p.label) << p.index;
    EXPECT_EQ(s.attribute(p.labelRow, p.labelColumn), 0x70) << p.index;
    // Only the field with the focus has the double frame, and the default focus is field 1.
    EXPECT_EQ(s.character(p.boxTop, p.boxLeft), p.index == 1 ? kDoubleTopLeft : kSingleTopLeft) << p.index;
    EXPECT_EQ(s.attribute(p.valueRow, p.valueColumn), 0x70) << p.index;
  }
  EXPECT_EQ(s.text(6, 19, 15), "C:\\IMG.TIF     ");
  EXPECT_EQ(s.text(9, 19, 12), "Default Size");
  EXPECT_EQ(s.text(9, 58, 3), " 1 ");
  EXPECT_EQ(s.text(15, 19, 4), "None");
  EXPECT_EQ(s.text(15, 59, 12), "OFF         ");
  EXPECT_EQ(s.text(18, 19, 13), "HP 650C      ");
  EXPECT_EQ(s.text(21, 18, 2), " 1");
  EXPECT_EQ(s.text(21, 59, 12), "300         ");
}

// Each case changes one setting and compares exactly as many cells as the expected text has, so
// its blanks are checked too.
TEST(MainScreen, ValuesShowTheSettings) {
  struct Case {
    const char* what;
    std::function<void(FrontEndSettings&)> change;
    int row, column;
    std::string shown;
  };
  // Numbers keep a place for the sign: 1 shows as " 1 " but -3 as "-3 ", and 0.8 loses its zero.
  // The long path isn't cut at the border: it starts at column 19, and its "G234567" part begins
  // 51 characters later at column 70, so the nine cells compared reach column 78, past the border
  // at 77.
  const Case cases[] = {
      {"brightness below 1", [](auto& s) { s.brightness = 0.8f; }, 9, 58, " .8 "},
      {"negative copies", [](auto& s) { s.copies = -3; }, 12, 18, "-3 "},
      {"gamma", [](auto& s) { s.gamma = 1.5f; }, 12, 58, " 1.5 "},
      {"colour table: the name only", [](auto& s) { s.colorTablePath = "C:\\TBL\\PHOTO.TBL   "; }, 15, 19,
       "PHOTO.TBL   "},
      {"colour table rejected", [](auto& s) { s.colorTablePath = ""; }, 15, 19, "    "},
      {"duplex on", [](auto& s) { s.duplexChoice = 2; }, 15, 59, "ON          "},
      {"NovaJet", [](auto& s) { s.printer = helpers::kEncadNovaJet; }, 18, 19, "NovaJet III  "},
      {"output file", [](auto& s) { s.outputFileName = "OUT.PRN"; }, 18, 59, "OUT.PRN "},
      {"port 3", [](auto& s) { s.lptPort = 3; }, 21, 18, " 3"},
      {"quality 4", [](auto& s) { s.quality = 4; }, 21, 38, " 4"},
      {"75 dots per inch", [](auto& s) { s.resolutionChoice = 3; }, 21, 59, "75          "},
      {"a long TIFF path runs over the border",
       [](auto& s) { s.tiffPath = "C:\\A234567\\B234567\\C234567\\D234567\\E234567\\F234567\\G234567\\POSTER.TIF  "; },
       6, 70, "G234567\\P"},
  };
  for (const auto& c : cases) {
    MainRun m(c.change);
    m.run();
    EXPECT_EQ(m.screen().text(c.row, c.column, static_cast<int>(c.shown.size())), c.shown) << c.what;
  }
}

TEST(MainScreen, TheFocusMovesWithTabShiftTabUpAndDown) {
  struct Case {
    const char* what;
    int16_t focus;
    std::vector<platform::Keystroke> keys;
    int16_t endFocus;
    int framed;  // the field framed double (0 for none)
  };
  // Keys without a character of their own arrive as character 0 and are told apart by the scan
  // code; Tab has both.
  const platform::Keystroke up{0, scan::kUp}, down{0, scan::kDown}, shiftTab{0, scan::kShiftTab}, tab{kTab, 0x0F};
  // Focus 1 to 12 wraps at both ends. A focus of 0 becomes 1 on any key, and that key does nothing
  // more: Down gives 1, not 2. A focus of 13 is kept, and as no field has that index, no box is
  // framed double.
  const Case cases[] = {
      {"Tab", 1, {tab}, 2, 2},
      {"Down", 4, {down, down}, 6, 6},
      {"Up from the first wraps", 1, {up}, 12, 12},
      {"Shift+Tab from the first wraps", 1, {shiftTab}, 12, 12},
      {"Tab from the last wraps", 12, {tab}, 1, 1},
      {"Down from the last wraps", 12, {down}, 1, 1},
      {"a whole round", 3, std::vector<platform::Keystroke>(12, tab), 3, 3},
      {"0 becomes 1 and moves no further", 0, {down}, 1, 1},
      {"0 becomes 1 on any key", 0, {{'a', 0x1E}}, 1, 1},
      {"above 12 stays", 13, {tab, down, up}, 13, 0},
      {"other keys do not move it", 5, {{'a', 0x1E}, {0, scan::kF1}}, 5, 5},
  };
  for (const auto& c : cases) {
    MainRun m([&](auto& s) { s.focusField = c.focus; });
    for (const auto& key : c.keys) m.k.console.script.key(key.character, key.scan);
    m.run();
    EXPECT_EQ(m.settings().focusField, c.endFocus) << c.what;
    EXPECT_EQ(m.framedField(), c.framed) << c.what;
  }
}

// Each case starts from known values, types one text into one field and compares the whole
// settings, so an edit that also changed another setting, or moved the focus, would fail.
TEST(MainScreen, FieldEditsAndTheirChecks) {
  struct Case {
    const char* what;
    int16_t field;
    std::string typed;  // then Enter
    // Applied to a copy of the starting settings; an empty function therefore means that the old
    // value is kept.
    std::function<void(FrontEndSettings&)> expected;
    int beeps;
  };
  // An accepted size is stored with blanks up to 13 characters, so "20x30" gets eight. Numbers
  // that come to 0 turn into 1, while negative ones stay. Copies drops letters as they are typed,
  // but not E, which belongs to a number: "a2b" gives 2, "E" alone gives 0 and so 1, and "1E9" is
  // too large for 16 bits. 2.5 rounds to the even 2. A refused size beeps; a refused file name is
  // dropped silently.
  const Case cases[] = {
      {"Size left blank beeps, then Default Size", 2, "", [](auto& s) { s.sizeText = "Default Size"; }, 1},
      {"Size 20x30 with its blanks", 2, "20x30", [](auto& s) { s.sizeText = "20x30        "; }, 0},
      {"Size with blanks inside", 2, "20 x 30", [](auto& s) { s.sizeText = "20 x 30      "; }, 0},
      {"Size in capitals and inches", 2, "36\"X48\"", [](auto& s) { s.sizeText = "36\"X48\"      "; }, 0},
      {"Size 20x alone beeps", 2, "20x", [](auto&) {}, 1},
      {"Size with a zero width beeps", 2, "0x10", [](auto&) {}, 1},
      {"Size with one number beeps", 2, "20", [](auto&) {}, 1},
      {"Size in cm", 2, "60cm x 45cm", [](auto& s) { s.sizeText = "60cm x 45cm  "; }, 0},
      {"Size with a decimal comma", 2, "24,5x18", [](auto& s) { s.sizeText = "24,5x18      "; }, 0},
      {"Size with junk after a number beeps", 2, "24x18junk", [](auto&) {}, 1},
      {"Size in feet beeps", 2, "2ftx1ft", [](auto&) {}, 1},
      {"Brightness abc is 1", 3, "abc", [](auto& s) { s.brightness = 1.0f; }, 0},
      {"Brightness -1 stays", 3, "-1", [](auto& s) { s.brightness = -1.0f; }, 0},
      {"Brightness .8", 3, ".8", [](auto& s) { s.brightness = 0.8f; }, 0},
      {"Brightness 0 is 1", 3, "0", [](auto& s) { s.brightness = 1.0f; }, 0},
      {"Brightness beyond a single beeps", 3, "1E50", [](auto&) {}, 1},
      {"Copies 0 is 1", 4, "0", [](auto& s) { s.copies = 1; }, 0},
      {"Copies E alone is 1", 4, "E", [](auto& s) { s.copies = 1; }, 0},
      {"Copies -3 stays", 4, "-3", [](auto& s) { s.copies = -3; }, 0},
      {"Copies take digits only", 4, "a2b", [](auto& s) { s.copies = 2; }, 0},
      {"Copies 2.5 round to even", 4, "2.5", [](auto& s) { s.copies = 2; }, 0},
      {"Copies beyond 16 bits beep", 4, "1E9", [](auto&) {}, 1},
      {"Gamma 2.5", 5, "2.5", [](auto& s) { s.gamma = 2.5f; }, 0},
      {"Filename", 9, "out.prn", [](auto& s) { s.outputFileName = "out.prn"; }, 0},
      {"Filename with a path", 9, "C:\\OUT.PRN", [](auto& s) { s.outputFileName = "C:\\OUT.PRN"; }, 0},
      {"Filename with a leading blank", 9, " out.prn", [](auto& s) { s.outputFileName = " out.prn"; }, 0},
      {"Filename with a blank inside", 9, "ou t.prn", [](auto& s) { s.outputFileName = "ou t.prn"; }, 0},
      {"Filename invalid is ignored", 9, "a*b.prn", [](auto& s) { s.outputFileName = "OLD.PRN"; }, 0},
      {"Filename blank is the port", 9, "", [](auto& s) { s.outputFileName = ""; }, 0},
      // Nothing typed carries a redirection, a pipe or a control character
      // into the batch; the field refuses it as it refuses its own nonsense.
      {"Size with a redirection beeps", 2, "1x1>V.TIF", [](auto&) {}, 1},
      {"Size with an input redirection beeps", 2, "20x30<IN", [](auto&) {}, 1},
      {"Size with a pipe beeps", 2, "20x30|MORE", [](auto&) {}, 1},
      {"Size with a switch of its own beeps", 2, "24x36/FV.TIF", [](auto&) {}, 1},
      {"Filename with a redirection is ignored", 9, "O.PRN>V.TIF", [](auto&) {}, 0},
      {"Filename with a pipe is ignored", 9, "O.PRN|X", [](auto&) {}, 0},
      // A character that code page 437 lacks arrives as the substitute: the
      // name is refused, not shortened to another name.
      {"Filename with a character code page 437 lacks is ignored", 9, "p\x1A.prn", [](auto&) {}, 0},
      {"Size with a character code page 437 lacks beeps", 2, "20x3\x1A", [](auto&) {}, 1},
      {"Copies take no substitute", 4, "2\x1A", [](auto& s) { s.copies = 2; }, 0},
  };
  for (const auto& c : cases) {
    // The starting values differ from the ones the accepted texts store, so a value that was kept
    // can't be mistaken for one that was set.
    MainRun m([&](auto& s) {
      s.focusField = c.field;
      s.sizeText = "10x10        ";
      s.brightness = 2.0f;
      s.copies = 5;
      s.outputFileName = "OLD.PRN";
    });
    // The copy is taken before the run, which changes the machine's settings in place.
    FrontEndSettings expected = m.settings();
    c.expected(expected);
    // The first Enter starts the action of the field with the focus; the one after the text ends
    // the edit.
    m.k.key(kEnter);
    m.k.keys(c.typed);
    m.k.key(kEnter);
    m.run();
    EXPECT_EQ(m.settings(), expected) << c.what;
    EXPECT_EQ(m.k.console.script.beeps, c.beeps) << c.what;
  }
}

TEST(MainScreen, AFieldShowsItsNewValueAloneAfterAnEdit) {
  MainRun m([](auto& s) { s.focusField = 3; });
  m.k.key(kEnter);
  m.k.keys("abc");
  m.k.key(kEnter);
  m.run();
  // Fourteen cells from column 58 reach column 71, the last one inside the box, so anything left
  // of the typed "abc" would show.
  EXPECT_EQ(m.screen().text(9, 58, 14), " 1            ");
  EXPECT_EQ(m.screen().attribute(9, 60), 0x70);
}

// Escape takes the highlighted item just as Enter does; it doesn't cancel the choice.
TEST(MainScreen, ListsTakeTheItemHighlightedWhenTheyEnd) {
  struct Case {
    const char* what;
    int16_t field;
    std::vector<platform::Keystroke> keys;  // in the list
    std::function<void(FrontEndSettings&)> expected;
  };
  const platform::Keystroke up{0, scan::kUp}, down{0, scan::kDown}, enter{kEnter, 0x1C}, escape{kEscape, 1};
  // The lists stop at their ends and don't wrap. Ports stand with 4 on top, so from port 1 four
  // Ups go 2, 3, 4, 4. Resolution starts at choice 1, and three Downs go 2, 3, 3, which is 75 dots
  // per inch.
  const Case cases[] = {
      {"port list closed at once", 10, {enter}, [](auto&) {}},
      {"port list closed with Escape", 10, {escape}, [](auto&) {}},
      {"port: the top row is port 4", 10, {up, up, up, up, enter}, [](auto& s) { s.lptPort = 4; }},
      {"port 2", 10, {up, escape}, [](auto& s) { s.lptPort = 2; }},
      {"quality 3", 11, {up, up, enter}, [](auto& s) { s.quality = 3; }},
      {"printer NovaJet", 8, {down, enter}, [](auto& s) { s.printer = helpers::kEncadNovaJet; }},
      {"printer list ends on any key", 8, {down, {'x', 0x2D}}, [](auto& s) { s.printer = helpers::kEncadNovaJet; }},
      {"duplex on", 7, {down, escape}, [](auto& s) { s.duplexChoice = 2; }},
      {"75 dots per inch", 12, {down, down, down, enter}, [](auto& s) { s.resolutionChoice = 3; }},
      {"150 dots per inch", 12, {down, enter}, [](auto& s) { s.resolutionChoice = 2; }},
  };
  for (const auto& c : cases) {
    MainRun m([&](auto& s) { s.focusField = c.field; });
    FrontEndSettings expected = m.settings();
    c.expected(expected);
    // Opens the list; the case's own keys then go to the list and not to the main screen.
    m.k.key(kEnter);
    for (const auto& key : c.keys) m.k.console.script.key(key.character, key.scan);
    m.run();
    EXPECT_EQ(m.settings(), expected) << c.what;
  }
}

TEST(MainScreen, AListOpensInItsBoxWithTheCurrentItemHighlighted) {
  MainRun m([](auto& s) {
    s.focusField = 10;
    s.lptPort = 2;
  });
  m.k.key(kEnter);  // the script ends while the list waits
  m.run();
  const ScreenCopy& s = m.screen();
  EXPECT_EQ(s.character(17, 17), 201) << "the port list's box in the field's own style";
  EXPECT_EQ(s.character(22, 21), 188);
  // Port 4 is in row 18 and port 1 in row 21, so port p is in row 22 - p and the current port 2 is
  // in row 20, the one with the highlight attribute.
  EXPECT_EQ(s.text(18, 18, 2), " 4");
  EXPECT_EQ(s.text(20, 18, 2), " 2");
  EXPECT_EQ(s.attribute(20, 18), 0x15);
  EXPECT_EQ(s.attribute(19, 18), 0x70);
  EXPECT_EQ(s.text(21, 18, 2), " 1");
  EXPECT_EQ(m.settings().lptPort, 2) << "Escape at the end of input keeps the value";
}

// In the first three parts the second Enter takes the item already highlighted, so nothing but the
// redrawing after the list is tested.
TEST(MainScreen, ListsLeaveNoTraceOnTheFieldsAroundThem) {
  // Printer: its box reaches into the LPT box's top row.
  MainRun printer([](auto& s) { s.focusField = 8; });
  printer.k.key(kEnter);
  printer.k.key(kEnter);
  printer.run();
  // Sixteen cells from column 17: five for the top border of the LPT box, then eleven that must be
  // blank.
  EXPECT_EQ(printer.screen().text(20, 17, 16), "\xDA\xC4\xC4\xC4\xBF           ");
  EXPECT_EQ(printer.screen().text(18, 19, 13), "HP 650C      ");
  EXPECT_EQ(printer.screen().character(17, 17), kDoubleTopLeft) << "the field's own box is back";

  // Duplex: the Filename box's top border stays.
  MainRun duplex([](auto& s) { s.focusField = 7; });
  duplex.k.key(kEnter);
  duplex.k.key(kEnter);
  duplex.run();
  EXPECT_EQ(duplex.screen().character(17, 57), kSingleTopLeft);
  EXPECT_EQ(duplex.screen().character(14, 57), kDoubleTopLeft);

  // Resolution: its box covers the bottom border and the footer.
  MainRun resolution([](auto& s) { s.focusField = 12; });
  resolution.k.key(kEnter);
  resolution.k.key(kEnter);
  resolution.run();
  EXPECT_EQ(resolution.screen().text(23, 50, 23), "Press Escape to <Print>");
  // The footer text ends at column 72. Four cells of double line follow, then the dialog's corner
  // at column 77.
  EXPECT_EQ(resolution.screen().text(23, 73, 5), "\xCD\xCD\xCD\xCD\xBC");
  EXPECT_EQ(resolution.screen().character(19, 57), 192) << "the Filename box's bottom corner";

  // Quality: its box is drawn again after the list.
  MainRun quality([](auto& s) { s.focusField = 11; });
  quality.k.key(kEnter);
  quality.k.extended(scan::kUp);
  quality.k.key(kEnter);
  quality.run();
  EXPECT_EQ(quality.screen().character(20, 37), kDoubleTopLeft);
  EXPECT_EQ(quality.screen().text(21, 38, 3), " 2 ");
  EXPECT_EQ(quality.screen().text(18, 37, 5), "     ");
}

// The cases sit on both sides of the region edges. A field's border belongs to its region, its
// label doesn't. Some regions are wider than what is drawn: LPT Port reaches to column 35 though
// its box ends at 21, and <Print> starts at column 57 though the word itself starts at 66. For
// quitting only the six cells of <Quit> count, not "Alt-Q" beside them.
TEST(MainScreen, MouseRegions) {
  struct Case {
    int row, column;
    MainScreenClick::Kind kind;
    int field;  // focus index for kField
  };
  using K = MainScreenClick;
  // clang-format off
  const Case cases[] = {
      {5, 17, K::kField, 1},   {7, 80, K::kField, 1},    {6, 16, K::kNothing, 0},  {8, 17, K::kField, 2},
      {10, 35, K::kField, 2},  {9, 36, K::kNothing, 0},  {9, 56, K::kNothing, 0},  {9, 57, K::kField, 3},
      {10, 72, K::kField, 3},  {9, 73, K::kNothing, 0},  {12, 20, K::kField, 4},   {12, 60, K::kField, 5},
      {15, 20, K::kField, 6},  {15, 60, K::kField, 7},   {18, 20, K::kField, 8},   {18, 60, K::kField, 9},
      {20, 17, K::kField, 10}, {22, 35, K::kField, 10},  {21, 36, K::kField, 11},  {21, 41, K::kField, 11},
      {21, 42, K::kNothing, 0}, {21, 57, K::kField, 12}, {22, 72, K::kField, 12},  {23, 57, K::kPrint, 0},
      {23, 72, K::kPrint, 0},  {23, 73, K::kNothing, 0}, {23, 56, K::kNothing, 0}, {23, 7, K::kQuit, 0},
      {23, 12, K::kQuit, 0},   {23, 13, K::kNothing, 0}, {23, 6, K::kNothing, 0},  {4, 30, K::kNothing, 0},
      {1, 1, K::kNothing, 0},  {24, 60, K::kNothing, 0}, {25, 8, K::kNothing, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    const MainScreenClick click = mainScreenClick(static_cast<int16_t>(c.row), static_cast<int16_t>(c.column));
    EXPECT_EQ(click.kind, c.kind) << c.row << "," << c.column;
    // For the other kinds the field only holds its default, so it isn't compared.
    if (c.kind == K::kField) {
      EXPECT_EQ(static_cast<int>(click.field), c.field) << c.row << "," << c.column;
    }
  }
}

// The keys queued after a click go to the edit or list that the click opened. The focus must still
// be 1 at the end.
TEST(MainScreen, AClickStartsTheFieldsActionWithoutMovingTheFocus) {
  MainRun m;
  m.k.click(9, 20);
  m.k.keys("20x30");
  m.k.key(kEnter);
  m.k.click(18, 25);  // the printer list
  m.k.extended(scan::kDown);
  m.k.key(kEnter);
  m.run();
  EXPECT_EQ(m.settings().sizeText, "20x30        ");
  EXPECT_EQ(m.settings().printer, helpers::kEncadNovaJet);
  EXPECT_EQ(m.settings().focusField, 1);
}

// The second report with the button down must start the Copies edit again. If it didn't, "7" and
// Enter would go to the main screen, whose focus is on Tif File, and Copies would stay 5.
TEST(MainScreen, HoldingTheButtonRepeatsTheAction) {
  MainRun m;
  m.k.mouseAt(12, 20, 1);  // Copies, held down
  m.k.keys("5\r");
  m.k.mouseAt(12, 20, 1);  // still down after the first edit
  m.k.keys("7\r");
  m.k.mouseAt(12, 20, 0);
  m.run();
  EXPECT_EQ(m.settings().copies, 7);
}

TEST(MainScreen, PrintWithoutATiffShowsTheMessageThenTheScreenGoesOn) {
  MainRun m([](auto& s) { s.tiffPath = ""; });
  ScreenCopy message;
  // The message is gone again before the run ends, so it has to be caught while the script is
  // running.
  m.k.console.onPump = [&] {
    const ScreenCopy now = m.k.copyScreen();
    // Only the first sight of the message is kept.
    if (!message.taken && now.text(13, 30, 20) == "No Tif File Selected") message = now;
    // The last event queued is the Enter that ends the Size edit. With only that one left, the
    // message has been taken away, and this screen is stored where screen() reads it.
    if (m.k.console.script.events.size() == 1) m.k.lastScreen = now;
  };
  m.k.click(23, 60);  // <Print>
  m.k.key('x');       // any key takes the message away
  m.k.click(9, 20);   // then a click on Size starts the Size edit, not a print
  m.k.keys("20x30");
  m.k.key(kEnter);
  m.run();
  ASSERT_TRUE(message.taken);
  EXPECT_EQ(message.attribute(13, 30), 0x71);
  EXPECT_EQ(message.text(14, 26, 28), "Press any key to Continue...");
  EXPECT_EQ(message.attribute(14, 26), 0x71);
  EXPECT_EQ(message.character(12, 20), 201);
  EXPECT_EQ(message.character(15, 60), 188);
  EXPECT_EQ(m.settings().sizeText, "20x30        ");
  EXPECT_EQ(m.screen().text(13, 33, 20), std::string(20, ' ')) << "the box is gone";
  // The message box covers rows 12 to 15 and columns 20 to 60, and so the Gamma label at column
  // 45.
  EXPECT_EQ(m.screen().text(12, 45, 5), "Gamma") << "the fields under the box are drawn again";
  // A print without a TIFF writes neither the batch nor the settings file.
  EXPECT_FALSE(m.k.c.exists("do_kor.bat"));
  EXPECT_FALSE(m.k.c.exists("Kgui.dat"));
}

// The edit to 3 copies reaches the settings in memory, yet no file is written, whichever way the
// program is left.
TEST(MainScreen, QuitSavesNothingAndClearsTheScreen) {
  struct Case {
    const char* what;
    std::function<void(KguiMachine&)> quit;
  };
  const Case cases[] = {
      {"Alt+Q", [](KguiMachine& k) { k.extended(scan::kAltQ); }},
      {"the quit click", [](KguiMachine& k) { k.click(23, 8); }},
      {"the end of all input", [](KguiMachine&) {}},
  };
  for (const auto& c : cases) {
    MainRun m([](auto& s) { s.focusField = 4; });
    m.k.key(kEnter);
    m.k.keys("3\r");
    c.quit(m.k);
    EXPECT_EQ(m.run(), 0) << c.what;
    EXPECT_EQ(m.settings().copies, 3) << c.what;
    EXPECT_FALSE(m.k.c.exists("Kgui.dat")) << c.what;
    EXPECT_FALSE(m.k.c.exists("do_kor.bat")) << c.what;
    // Here the live screen is wanted, as it is after the program has ended.
    const ScreenCopy after = m.k.copyScreen();
    EXPECT_EQ(after.text(12, 1, 80), std::string(80, ' ')) << c.what;
    EXPECT_EQ(after.attribute(12, 18), 0x07) << c.what;
    // The mouse cursor shows only while this count is 0, so a negative count means it is hidden.
    EXPECT_LT(m.k.machine.mouse().visibleCount, 0) << c.what;
    // No command is left waiting in the keyboard buffer, unlike after a print.
    EXPECT_EQ(m.k.keyboardText(), "") << c.what;
  }
}

TEST(MainScreen, RunKguiFromTheStart) {
  KguiMachine k;
  // The fifth line puts the focus on field 4, so the first Enter of the script opens Copies.
  k.c.write("Kgui.dat", "C:\\IMG.TIF\r\nDefault Size\r\nNone\r\n\r\n 4\r\n");
  k.c.write("IMG.TIF", "");
  k.keys("\r2\r");  // Copies: 2
  k.key(kEscape);
  // runKgui doesn't return but ends by platform::ProgramExit; k.run gives back the exit code.
  EXPECT_EQ(k.run([&] { runKgui(k.frontEnd); }), 0);
  // The 2 typed for Copies appears as /C2. The batch's last line deletes the batch itself.
  EXPECT_EQ(k.c.read("do_kor.bat"), "@echo off\r\nKorvo C:\\IMG.TIF /P1/C2\r\ndel do_kor.bat >nul\r\n");
  // The batch isn't started by the program: its name and an Enter are left in the keyboard buffer,
  // to be read once the program has ended.
  EXPECT_EQ(k.keyboardText(), "do_kor\r");
}

}  // namespace
}  // namespace frontend
