#include "frontend/main_screen.h"

#include <algorithm>
#include <array>

#include "converter/driver/helpers/dos_text.h"
#include "converter/driver/helpers/number_text.h"
#include "frontend/command_text.h"
#include "frontend/file_picker.h"
#include "frontend/print_action.h"
#include "platform/keyboard.h"
#include "screenkit/delay.h"
#include "screenkit/dos_queries.h"
#include "screenkit/line_editor.h"
#include "screenkit/mouse.h"
#include "screenkit/pick_list.h"
#include "screenkit/strings.h"
#include "screenkit/video.h"

namespace frontend {

using namespace screenkit;

namespace {

const std::array<std::string, 2> kPrinters = {"HP 650C      ", "NovaJet III  "};
const std::array<std::string, 2> kDuplexModes = {"OFF         ", "ON          "};
const std::array<std::string, 3> kResolutions = {"300         ", "150         ", "75          "};
const std::array<std::string, 4> kPorts = {" 4", " 3", " 2", " 1"};
const std::array<std::string, 4> kQualityLevels = {" 4", " 3", " 2", " 1"};

// Key codes of the input wait: a character, or minus an extended key's scan code.
constexpr int16_t kTab = 9, kEnter = 13, kEscape = 27;
constexpr int16_t kUp = -platform::scan::kUp, kDown = -platform::scan::kDown;
constexpr int16_t kShiftTab = -platform::scan::kShiftTab, kAltQ = -platform::scan::kAltQ;

constexpr int16_t kFieldCount = 12;

struct Field {
  const char* label;
  int16_t labelRow, labelColumn;
  Box box;
  int16_t valueRow, valueColumn;
};

// By focus index; entry 0 is unused.
constexpr std::array<Field, kFieldCount + 1> kFields = {{
    {},
    {"Tif File", 6, 5, {5, 17, 7, 72}, 6, 19},
    {"Size   ", 9, 5, {8, 17, 10, 32}, 9, 19},
    {"Brightness", 9, 45, {8, 57, 10, 72}, 9, 58},
    {"Copies   ", 12, 5, {11, 17, 13, 32}, 12, 18},
    {"Gamma", 12, 45, {11, 57, 13, 72}, 12, 58},
    {"Color Table", 15, 5, {14, 17, 16, 32}, 15, 19},
    {"Duplex", 15, 45, {14, 57, 16, 72}, 15, 59},
    {"Printer ", 18, 5, {17, 17, 19, 32}, 18, 19},
    {"Filename", 18, 45, {17, 57, 19, 72}, 18, 59},
    {"LPT Port ", 21, 5, {20, 17, 22, 21}, 21, 18},
    {"Quality", 21, 26, {20, 37, 22, 41}, 21, 38},
    {"Resolution", 21, 45, {20, 57, 22, 72}, 21, 59},
}};

// The left column from top to bottom, then the right one, Quality last.
constexpr std::array<int16_t, kFieldCount> kDrawOrder = {1, 2, 4, 6, 8, 10, 3, 5, 7, 9, 12, 11};

bool allBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

std::string withoutTrailingBlanks(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// A list item by its 1-based index; nothing for an index outside the list.
std::string itemText(std::span<const std::string> items, int16_t index) {
  if (index < 1 || static_cast<size_t>(index) > items.size()) return "";
  return items[static_cast<size_t>(index - 1)];
}

void drawBox(Toolkit& kit, Box box, int16_t style) {
  drawFrame(kit, box, style, kDialog);
}

void drawFooter(Toolkit& kit) {
  writeAt(kit, 23, 7, "<Quit> Alt-Q", kRedText);
  writeAt(kit, 23, 50, "Press Escape to <Print>", kBlueText);
}

// How a drawing pass ended: all fields drawn, to be started again from the
// first field (after a list that covered others), or the whole main screen
// to be built again (after the picker).
enum class PassEnd { kDone, kRestart, kRebuild };

class MainScreen {
 public:
  explicit MainScreen(FrontEnd& frontEnd) : frontEnd_(frontEnd), kit_(frontEnd.kit), s_(frontEnd.settings) {}

  [[noreturn]] void run() {
    build();
    for (;;) {
      for (PassEnd end; (end = drawPass()) != PassEnd::kDone;)
        if (end == PassEnd::kRebuild) build();
      waitForInput();
    }
  }

 private:
  void build() {
    drawDialog(kit_, "Current Selections");
    drawFooter(kit_);
    mouseReset(kit_);
    mouseShow(kit_);
  }

  int16_t styleOf(int16_t index) const { return s_.focusField == index ? 2 : 1; }

  PassEnd drawPass() {
    for (const int16_t index : kDrawOrder) {
      const Field& f = kFields[static_cast<size_t>(index)];
      writeAt(kit_, f.labelRow, f.labelColumn, f.label, kDialog);
      drawBox(kit_, f.box, styleOf(index));
      if (pending_ == index) {
        pending_ = 0;
        const PassEnd end = carryOut(index);
        if (end != PassEnd::kDone) return end;
      }
      // The row inside the box is blanked first, so that what an edit left
      // in its cells does not show beside a shorter value.
      clearArea(kit_, {f.valueRow, static_cast<int16_t>(f.box.left + 1), f.valueRow, static_cast<int16_t>(f.box.right - 1)}, kDialog);
      writeAt(kit_, f.valueRow, f.valueColumn, valueText(index), kDialog);
    }
    return PassEnd::kDone;
  }

  std::string valueText(int16_t index) const {
    switch (index) {
      case 1: return s_.tiffPath;
      case 2: return s_.sizeText;
      case 3: return helpers::numberText(s_.brightness);
      case 4: return helpers::numberText(s_.copies);
      case 5: return helpers::numberText(s_.gamma);
      case 6: return helpers::fileNameOnly(s_.colorTablePath);
      case 7: return itemText(kDuplexModes, s_.duplexChoice);
      case 8: return itemText(kPrinters, s_.printer);
      case 9: return s_.outputFileName;
      case 10: return helpers::numberText(s_.lptPort);
      case 11: return helpers::numberText(s_.quality);
      case 12: return itemText(kResolutions, s_.resolutionChoice);
      default: return "";
    }
  }

  // The field actions.
  PassEnd carryOut(int16_t index) {
    switch (index) {
      case 1:
        mouseHide(kit_);
        pickFile(frontEnd_, s_.tiffPath, "Select Tif File");
        return PassEnd::kRebuild;
      case 2: editSize(); break;
      case 3: editSingle(9, 59, s_.brightness); break;
      case 4: editCopies(); break;
      case 5: editSingle(12, 59, s_.gamma); break;
      case 6:
        mouseHide(kit_);
        pickFile(frontEnd_, s_.colorTablePath, "Select Color Table");
        return PassEnd::kRebuild;
      // The lists clear their box when they close, and with it the field's
      // own box: it is drawn again, as for Quality.
      case 7:
        chooseFromList({14, 57, 17, 72}, 1, kDuplexModes, 15, 59, 2, s_.duplexChoice, false, {14, 57, 16, 72});
        drawBox(kit_, kFields[7].box, styleOf(7));
        break;
      case 8:
        chooseFromList({17, 17, 20, 32}, 1, kPrinters, 18, 18, 2, s_.printer, false, {17, 17, 20, 32});
        drawBox(kit_, kFields[8].box, styleOf(8));
        break;
      case 9: editFileName(); break;
      case 10:
        chooseFromList({17, 17, 22, 21}, styleOf(10), kPorts, 18, 18, 4, s_.lptPort, true, {17, 17, 22, 21});
        return PassEnd::kRestart;
      case 11:
        chooseFromList({17, 37, 22, 41}, styleOf(11), kQualityLevels, 18, 38, 4, s_.quality, true, {17, 37, 22, 41});
        drawBox(kit_, kFields[11].box, styleOf(11));
        break;
      case 12:
        chooseFromList({19, 57, 23, 72}, 1, kResolutions, 20, 59, 3, s_.resolutionChoice, false, {19, 57, 23, 72});
        drawFrame(kit_, {4, 2, 23, 77}, 2, kDialog);
        drawFooter(kit_);
        return PassEnd::kRestart;
      default: break;
    }
    return PassEnd::kDone;
  }

  // A new edit of a blank field, the mouse hidden meanwhile; returns the
  // field's cells.
  std::string edit(int16_t row, int16_t column, int16_t width, int16_t digitMode) {
    std::string text(static_cast<size_t>(width), ' ');
    FieldEdit field;
    mouseHide(kit_);
    editField(kit_, text, {row, column, kDialog, kBlueText, digitMode == 1, false}, field);
    mouseShow(kit_);
    return text;
  }

  void beep() { frontEnd_.machine().console().beep(); }

  void editSize() {
    const std::string text = edit(9, 19, 13, 0);
    if (isValidSizeText(text) && fitsCommandLine(text))
      s_.sizeText = text;
    else
      beep();
    if (allBlank(text)) s_.sizeText = "Default Size";
  }

  // Brightness and gamma: 0 becomes 1; a number beyond the single range
  // beeps and leaves the value as it was.
  void editSingle(int16_t row, int16_t column, float& value) {
    const auto typed = singleOf(helpers::numericValue(edit(row, column, 12, 0)));
    if (!typed) return beep();
    value = *typed == 0.0f ? 1.0f : *typed;
  }

  // Copies: 0 becomes 1; a count that does not fit 16 bits beeps and leaves
  // the value as it was.
  void editCopies() {
    const auto typed = wholeNumberOf(helpers::numericValue(edit(12, 18, 13, 1)));
    if (!typed) return beep();
    s_.copies = *typed == 0 ? int16_t{1} : *typed;
  }

  void editFileName() {
    const std::string text = edit(18, 59, 12, 0);
    if (allBlank(text)) s_.outputFileName = "";
    if (isValidPathName(removeUnquotedBlanks(text)) != 0 && fitsCommandLine(text))
      s_.outputFileName = withoutTrailingBlanks(text);
  }

  // A list in its box over the fields; the item highlighted when it ends
  // becomes the value (5 - item for the lists that run from 4 down).
  void chooseFromList(Box box, int16_t style, std::span<const std::string> items, int16_t row, int16_t column,
                      int16_t rows, int16_t& value, bool downward, Box clearAfter) {
    clearArea(kit_, box, kDialog);
    drawBox(kit_, box, style);
    PickListState list;
    list.selection = downward ? static_cast<int16_t>(5 - value) : value;
    pickList(kit_, items, static_cast<int16_t>(items.size()), {row, column, rows, 1, 5, kDialog, kHighlight}, list);
    const int16_t selection = list.selection;
    mouseHide(kit_);
    clearArea(kit_, clearAfter, kDialog);
    mouseShow(kit_);
    pause(frontEnd_, kListPause);
    value = downward ? static_cast<int16_t>(5 - selection) : selection;
  }

  // Waits for a key or a mouse button and acts on it.
  void waitForInput() {
    platform::Machine& machine = frontEnd_.machine();
    for (;;) {
      machine.idle();
      const MouseReading mouse = mouseState(kit_);
      if (const auto key = machine.keyboard().pop()) return onKey(*key);
      // A button held when the input ended can never be let go.
      if (machine.console().inputAtEnd()) quitProgram(frontEnd_);
      if (mouse.buttons != 0) return onClick(mouse);
    }
  }

  void onKey(platform::Keystroke key) {
    const int16_t code = key.character != 0 ? int16_t{key.character} : static_cast<int16_t>(-key.scan);
    int16_t& focus = s_.focusField;
    if (focus == 0) {
      focus = 1;
    } else if (focus >= 1 && focus <= kFieldCount) {
      if (code == kUp || code == kShiftTab) focus = focus == 1 ? kFieldCount : static_cast<int16_t>(focus - 1);
      if (code == kDown || code == kTab) focus = focus == kFieldCount ? int16_t{1} : static_cast<int16_t>(focus + 1);
    }
    pause(frontEnd_, kInputPause);
    if (code == kAltQ) quitProgram(frontEnd_);
    if (code == kEscape) {
      printSelections(frontEnd_);
    } else if (code == kEnter && focus >= 1 && focus <= kFieldCount) {
      pending_ = focus;
    }
  }

  void onClick(const MouseReading& mouse) {
    // Text coordinates of the driver: 8 units to a cell either way.
    const auto row = static_cast<int16_t>(mouse.y / 8 + 1), column = static_cast<int16_t>(mouse.x / 8 + 1);
    pause(frontEnd_, kInputPause);
    const MainScreenClick click = mainScreenClick(row, column);
    switch (click.kind) {
      case MainScreenClick::kField: pending_ = click.field; break;
      case MainScreenClick::kPrint: printSelections(frontEnd_); break;
      case MainScreenClick::kQuit: quitProgram(frontEnd_);
      case MainScreenClick::kNothing: break;
    }
  }

  FrontEnd& frontEnd_;
  Toolkit& kit_;
  FrontEndSettings& s_;
  int16_t pending_ = 0;  // the field whose action the next pass carries out
};

}  // namespace

std::span<const std::string> printerItems() { return kPrinters; }
std::span<const std::string> duplexItems() { return kDuplexModes; }
std::span<const std::string> resolutionItems() { return kResolutions; }
std::span<const std::string> portItems() { return kPorts; }
std::span<const std::string> qualityItems() { return kQualityLevels; }

MainScreenClick mainScreenClick(int16_t row, int16_t column) {
  const auto field = [](int16_t index) { return MainScreenClick{MainScreenClick::kField, index}; };
  const bool left = column >= 17 && column <= 35, right = column >= 57 && column <= 72;
  if (row >= 5 && row <= 7 && column >= 17) return field(1);
  if (row >= 8 && row <= 10) return left ? field(2) : right ? field(3) : MainScreenClick{};
  if (row >= 11 && row <= 13) return left ? field(4) : right ? field(5) : MainScreenClick{};
  if (row >= 14 && row <= 16) return left ? field(6) : right ? field(7) : MainScreenClick{};
  if (row >= 17 && row <= 19) return left ? field(8) : right ? field(9) : MainScreenClick{};
  if (row >= 20 && row <= 22) {
    if (left) return field(10);
    if (column >= 36 && column <= 41) return field(11);
    if (right) return field(12);
  }
  if (row == 23 && right) return {MainScreenClick::kPrint, 0};
  if (row == 23 && column >= 7 && column <= 12) return {MainScreenClick::kQuit, 0};
  return {};
}

bool isValidSizeText(std::string_view text) {
  std::string pieces[2];
  size_t piece = 0;
  for (const char c : text) {
    if (c == 'x' || c == 'X') {
      if (++piece == 2) break;
    } else {
      pieces[piece] += c;
    }
  }
  return helpers::numericValue(pieces[0]) > 0 && helpers::numericValue(pieces[1]) > 0;
}

void runMainScreen(FrontEnd& frontEnd) { MainScreen(frontEnd).run(); }

void startKgui(FrontEnd& frontEnd) {
  Toolkit& kit = frontEnd.kit;
  platform::Machine& machine = frontEnd.machine();
  frontEnd.calibration = calibrateDelay(machine);
  frontEnd.startDrive = static_cast<char>(currentDriveLetter(machine));
  frontEnd.settings = loadSettings(machine);
  clearArea(kit, {1, 1, 25, 80}, 0x07);
  // Outside the editors the text cursor stays hidden, as the BASIC run-time
  // keeps it; the editors show their own and put this one back.
  kit.video.setCursorShape(0x20, 0x00);
  mouseReset(kit);
  mouseMoveTo(kit, 1, 1);
  if (kit.video.videoMode().columns != 80) kit.video.setTextMode();
  fillArea(kit, {1, 1, 25, 80}, 0x01, 176);
  clearArea(kit, {1, 1, 2, 80}, 0x1F);
  writeAt(kit, 2, 11, "Korvo V1.5", 0x17);
}

void runKgui(FrontEnd& frontEnd) {
  startKgui(frontEnd);
  runMainScreen(frontEnd);
}

}  // namespace frontend
