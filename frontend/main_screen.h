#pragma once
// Kgui's main selection screen: the twelve fields of the selections in a
// dialog, the focus moved with Tab, Shift+Tab, Up and Down, a field's
// action started with Enter or a click, Escape or a click on <Print> to
// print, Alt+Q or a click on <Quit> to quit without saving.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "frontend/front_end.h"

namespace frontend {

// The twelve fields of the dialog, by their focus index.
enum class Field : int16_t {
  kTifFile = 1,
  kSize,
  kBrightness,
  kCopies,
  kGamma,
  kColorTable,
  kDuplex,
  kPrinter,
  kFilename,
  kLptPort,
  kQuality,
  kResolution,
};

// What a mouse button pressed on the main screen at (row, column) does:
// start a field's action, print, quit, or nothing.
struct MainScreenClick {
  enum Kind { kNothing, kField, kPrint, kQuit } kind = kNothing;
  Field field = Field::kTifFile;  // for kField
};
MainScreenClick mainScreenClick(int16_t row, int16_t column);

// The Size field's check: cut at every "x" and "X", the first two pieces
// must both have a numeric value greater than 0, and Korvo must read the
// text as a size (each part a length in inches, cm or mm: "60cm x 45cm";
// not "24x18junk"). (The field also takes only a text that fits the
// command line.)
bool isValidSizeText(std::string_view text);

// Kgui's start-up: the delay calibrated, the start drive noted, the
// settings loaded, the screen cleared and the background drawn.
void startKgui(FrontEnd& frontEnd);

// Kgui from its start: startKgui, then the main screen. Ends the program
// (platform::ProgramExit) and never returns.
[[noreturn]] void runKgui(FrontEnd& frontEnd);

// Builds the main screen and runs its loop of drawing pass and input wait.
// Ends the program on a quit and on a print; never returns. When no more
// input can come (standard input at its end) it ends as a quit does.
[[noreturn]] void runMainScreen(FrontEnd& frontEnd);

}  // namespace frontend
