#include "frontend/front_end.h"

#include "converter/driver/helpers/number_text.h"
#include "platform/command_interpreter.h"
#include "platform/program_exit.h"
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
  clearArea(kit, {4, 2, 23, 77}, kDialog);
  setAreaAttribute(kit, {24, 5, 24, 78}, kShadow);
  setAreaAttribute(kit, {5, 78, 24, 79}, kShadow);
  drawFrame(kit, {4, 2, 23, 77}, 2, kDialog);
  const int16_t column = helpers::roundToInt16((78.0 - static_cast<double>(title.size())) / 2.0);
  writeAt(kit, 4, column, "[" + std::string(title) + "]", kDialog);
}

void showMessageBox(FrontEnd& frontEnd, Box box, std::string_view message) {
  Toolkit& kit = frontEnd.kit;
  clearArea(kit, box, kDialog);
  drawFrame(kit, box, 2, kDialog);
  writeAt(kit, 13, 30, message, kBlueText);
  writeAt(kit, 14, 26, "Press any key to Continue...", kBlueText);
  frontEnd.machine().waitKey();
  clearArea(kit, box, kDialog);
}

void changeDrive(FrontEnd& frontEnd, char letter) {
  platform::CommandInterpreter interpreter(frontEnd.machine());
  interpreter.setOutput([](std::string_view) {});  // the screen is the dialog's
  interpreter.run(std::string(1, letter) + ":");
}

void quitProgram(FrontEnd& frontEnd) {
  mouseHide(frontEnd.kit);
  clearArea(frontEnd.kit, {1, 1, 25, 80}, 0x07);
  placeCursor(frontEnd.kit, 1, 1);
  platform::exitProgram(platform::status::kSuccess);
}

}  // namespace frontend
