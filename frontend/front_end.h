#pragma once
// Kgui's state for one run and the pieces its screens share: the toolkit
// it draws with, the one FrontEndSettings, the start drive and the delay
// calibration; the dialog frame, message boxes and the way out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/settings.h"
#include "screenkit/toolkit.h"

namespace frontend {

// Text attributes of the dialogs.
constexpr uint8_t kDialog = 0x70;     // black on light grey
constexpr uint8_t kBlueText = 0x71;   // blue on light grey
constexpr uint8_t kRedText = 0x74;    // red on light grey
constexpr uint8_t kHighlight = 0x15;  // magenta on blue: the chosen list item
constexpr uint8_t kShadow = 0x08;     // dark grey on black
constexpr uint8_t kBand = 0x1F;       // white on blue: the message band
constexpr int16_t kBandRow = 1;

// Pauses after an input event and after a list, so that one press of a
// mouse button does not act several times.
constexpr int16_t kInputPause = 222, kListPause = 333;

struct FrontEnd {
  explicit FrontEnd(screenkit::Toolkit& toolkit) : kit(toolkit) {}
  platform::Machine& machine() { return kit.machine; }

  screenkit::Toolkit& kit;
  FrontEndSettings settings;
  char startDrive = 'C';    // the current drive when Kgui started
  int32_t calibration = 0;  // calibrateDelay's count, for every pause
  // Lines for standard error once the terminal is back (what the screen
  // could not tell before the program ended).
  std::vector<std::string> farewell;
  // The settings file could not be read (what the host said): the defaults
  // are shown, the file is not written over, and Kgui ends with a failure.
  std::optional<std::string> settingsUnread;
};

using screenkit::Box;

// The dialog's box, where the main screen and the picker draw.
constexpr Box kDialogBox{4, 2, 23, 77};

// The text at (row, column) through the text cursor, as printAtCursor writes.
void writeAt(screenkit::Toolkit& kit, int16_t row, int16_t column, std::string_view text, uint8_t attribute);
void pause(FrontEnd& frontEnd, int16_t units);
// The dialog of the main screen and the picker: the area cleared, its
// shadow, the double frame and the title in square brackets on the top
// border, at the column nearest to (78 - length) / 2.
void drawDialog(screenkit::Toolkit& kit, std::string_view title);
// The dialog's double frame and its title alone.
void drawDialogFrame(screenkit::Toolkit& kit, std::string_view title);
// A message box: the box cleared and framed (double line), the message at
// (13, 30) and "Press any key to Continue..." at (14, 26) in blue; waits for
// a key, takes it out and clears the box again.
void showMessageBox(FrontEnd& frontEnd, Box box, std::string_view message);
// Kgui's message band, the top row of the screen (white on blue): what the
// dialogs' own texts do not say (the host name of a listed file, a file
// that could not be read). The text is UTF-8 as the host gives it, shown in
// code page 437 (an arrow where it has no character); "" clears the band.
void showInBand(FrontEnd& frontEnd, std::string_view utf8Text);
// Makes the drive the current one through the command interpreter ("C:").
void changeDrive(FrontEnd& frontEnd, char letter);
// The answer to --help and -h: what Kgui is, its keys and its options.
const std::vector<std::string>& hostHelpLines();

// Quit: the mouse hidden, the screen cleared, the program ended without
// saving anything.
[[noreturn]] void quitProgram(FrontEnd& frontEnd);

}  // namespace frontend
