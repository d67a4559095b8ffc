/*
 * Draws the pieces that the screens share and provides the way out of the program. Text goes
 * through writeAt, which moves the toolkit's one text cursor, so each call leaves that cursor
 * changed. Pauses depend on the calibration that startKgui stores in FrontEnd, so it has to run
 * before them.
 */
#include "frontend/front_end.h"

#include "helpers/number_text.h"
#include "platform/display/cp437.h"
#include "platform/dos/command_interpreter.h"
#include "platform/pc/program_exit.h"
#include "screenkit/delay.h"
#include "screenkit/mouse.h"
#include "screenkit/video.h"

namespace frontend {

using namespace screenkit;

void writeAt(Toolkit& kit, int16_t row, int16_t column, std::string_view text, uint8_t attribute) {
  placeCursor(kit, row, column);
  printAtCursor(kit, text, attribute);
}

void pause(FrontEnd& frontEnd, int16_t units) { delayUnits(frontEnd.machine(), units, frontEnd.calibration); }

void drawDialog(Toolkit& kit, std::string_view title) {
  clearArea(kit, kDialogBox, kDialog);
  // The shadow lies just outside kDialogBox: row 24 is below its bottom 23, columns 78 and 79 are
  // right of its edge 77. These numbers are literals and must move with the box.
  setAreaAttribute(kit, {24, 5, 24, 78}, kShadow);
  setAreaAttribute(kit, {5, 78, 24, 79}, kShadow);
  drawDialogFrame(kit, title);
}

void drawDialogFrame(Toolkit& kit, std::string_view title) {
  drawFrame(kit, kDialogBox, 2, kDialog);
  // "Current Selections" has 18 characters: (78 - 18) / 2 = 30 for the bracket, so the title
  // starts at 31.
  const int16_t column = helpers::roundToInt16((78.0 - static_cast<double>(title.size())) / 2.0);
  writeAt(kit, kDialogBox.top, column, "[" + std::string(title) + "]", kDialog);
}

void showMessageBox(FrontEnd& frontEnd, Box box, std::string_view message) {
  Toolkit& kit = frontEnd.kit;
  clearArea(kit, box, kDialog);
  drawFrame(kit, box, 2, kDialog);
  // Both text positions are fixed whatever the box, so the caller's box must enclose rows 13 and
  // 14; the 28-character prompt fills columns 26 to 53.
  writeAt(kit, 13, 30, message, kBlueText);
  writeAt(kit, 14, 26, "Press any key to Continue...", kBlueText);
  frontEnd.machine().waitKey();
  // What the box covered is not brought back; the caller has to redraw it.
  clearArea(kit, box, kDialog);
}

void showInBand(FrontEnd& frontEnd, std::string_view utf8Text) {
  std::string text = platform::utf8TextToCp437(utf8Text);
  // Cut after the conversion, when one byte is one cell: 78 cells from column 2 end at column 79,
  // and no UTF-8 sequence is split.
  if (text.size() > 78) text.resize(78);
  Toolkit& kit = frontEnd.kit;
  clearArea(kit, {kBandRow, 1, kBandRow, 80}, kBand);
  if (!text.empty()) writeAt(kit, kBandRow, 2, text, kBand);
}

void changeDrive(FrontEnd& frontEnd, char letter) {
  platform::CommandInterpreter interpreter(frontEnd.machine());
  interpreter.setOutput([](std::string_view) {});  // the screen is the dialog's
  interpreter.run(std::string(1, letter) + ":");
}

const std::vector<std::string>& hostHelpLines() {
  static const std::vector<std::string> lines = {
      "Usage: Kgui",
      "The front end of Korvo: the selections of the next job in a text-mode dialog,",
      "kept between runs in Kgui.dat. A print hands the job to Korvo. Needs a",
      "terminal of at least 80 x 25; the mouse works where the terminal reports it.",
      "",
      "Keys on the main screen:",
      "  Tab, Down        next field",
      "  Shift+Tab, Up    previous field",
      "  Enter            change the field: type a value, pick from a list, or pick a file",
      "  Escape           print: hand the job to Korvo",
      "  Alt+Q            quit without saving the selections",
      "",
      "Options: --help or -h prints this text, --version the version.",
      "Environment: KORVO_DRIVES, KORVO_HOME, KORVO_MOUSE, KORVO_VIDEO, KORVO_LPT1 to 4.",
      "More in the manual: man kgui",
  };
  return lines;
}

void quitProgram(FrontEnd& frontEnd) {
  mouseHide(frontEnd.kit);
  clearArea(frontEnd.kit, {1, 1, 25, 80}, 0x07);
  placeCursor(frontEnd.kit, 1, 1);
  // Leaves by the ProgramExit exception that main catches, so main still releases the terminal and
  // prints the farewell lines.
  platform::exitProgram(platform::status::kSuccess);
}

}  // namespace frontend
