#include "frontend/main_screen.h"

#include <algorithm>
#include <array>
#include <optional>

#include "frontend/command_text.h"
#include "frontend/file_picker.h"
#include "frontend/print_action.h"
#include "helpers/number_text.h"
#include "helpers/size_text.h"
#include "platform/dos/dos_text.h"
#include "platform/pc/keyboard.h"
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
using platform::key::kEnter, platform::key::kEscape, platform::key::kTab;
constexpr int16_t kUp = -platform::scan::kUp, kDown = -platform::scan::kDown;
constexpr int16_t kShiftTab = -platform::scan::kShiftTab, kAltQ = -platform::scan::kAltQ;

// What a field's action does once the list it opened has closed: its box
// is drawn again (the list's clearing took it), the drawing pass starts
// again from the first field, or the dialog's frame and footer come back
// as well (the Resolution list reaches the bottom border).
enum class AfterList { kRedrawBox, kRestartPass, kRestoreFrame };

// A list that a field opens over the fields: its box (framed in style 1,
// or in the field's own style), the first item's cell, the rows, whether
// the items run from 4 down to 1 (value = 5 - item), and the area that is
// cleared when it closes.
struct ListBox {
  std::span<const std::string> items;
  Box box;
  bool fieldStyle = false;
  int16_t row = 0, column = 0, rows = 0;
  bool downward = false;
  Box clearAfter;
  AfterList after = AfterList::kRedrawBox;
};

// A field that is typed into: its first cell and width; digitsOnly takes
// only the characters of a number.
struct EditCell {
  int16_t row = 0, column = 0, width = 0;
  bool digitsOnly = false;
};

// One field of the dialog: its label, its box, where its value is shown,
// the area a click starts it from, and what it does: the picker (with its
// title), an edit, or a list.
struct FieldRow {
  Field field;
  const char* label;
  int16_t labelRow, labelColumn;
  Box box;
  int16_t valueRow, valueColumn;
  Box clickArea;
  const char* pickerTitle = nullptr;
  EditCell edit = {};
  std::optional<ListBox> list = std::nullopt;
};

constexpr int16_t kFieldCount = 12;

// By focus index (field) - 1.
// clang-format off
const std::array<FieldRow, kFieldCount> kFieldRows = {{
    {Field::kTifFile, "Tif File", 6, 5, {5, 17, 7, 72}, 6, 19, {5, 17, 7, 80}, "Select Tif File"},
    {Field::kSize, "Size   ", 9, 5, {8, 17, 10, 32}, 9, 19, {8, 17, 10, 35}, nullptr, {9, 19, 13}},
    {Field::kBrightness, "Brightness", 9, 45, {8, 57, 10, 72}, 9, 58, {8, 57, 10, 72}, nullptr, {9, 59, 12}},
    {Field::kCopies, "Copies   ", 12, 5, {11, 17, 13, 32}, 12, 18, {11, 17, 13, 35}, nullptr, {12, 18, 13, true}},
    {Field::kGamma, "Gamma", 12, 45, {11, 57, 13, 72}, 12, 58, {11, 57, 13, 72}, nullptr, {12, 59, 12}},
    {Field::kColorTable, "Color Table", 15, 5, {14, 17, 16, 32}, 15, 19, {14, 17, 16, 35}, "Select Color Table"},
    {Field::kDuplex, "Duplex", 15, 45, {14, 57, 16, 72}, 15, 59, {14, 57, 16, 72}, nullptr, {},
     ListBox{kDuplexModes, {14, 57, 17, 72}, false, 15, 59, 2, false, {14, 57, 16, 72}, AfterList::kRedrawBox}},
    {Field::kPrinter, "Printer ", 18, 5, {17, 17, 19, 32}, 18, 19, {17, 17, 19, 35}, nullptr, {},
     ListBox{kPrinters, {17, 17, 20, 32}, false, 18, 18, 2, false, {17, 17, 20, 32}, AfterList::kRedrawBox}},
    {Field::kFilename, "Filename", 18, 45, {17, 57, 19, 72}, 18, 59, {17, 57, 19, 72}, nullptr, {18, 59, 12}},
    {Field::kLptPort, "LPT Port ", 21, 5, {20, 17, 22, 21}, 21, 18, {20, 17, 22, 35}, nullptr, {},
     ListBox{kPorts, {17, 17, 22, 21}, true, 18, 18, 4, true, {17, 17, 22, 21}, AfterList::kRestartPass}},
    {Field::kQuality, "Quality", 21, 26, {20, 37, 22, 41}, 21, 38, {20, 36, 22, 41}, nullptr, {},
     ListBox{kQualityLevels, {17, 37, 22, 41}, true, 18, 38, 4, true, {17, 37, 22, 41}, AfterList::kRedrawBox}},
    {Field::kResolution, "Resolution", 21, 45, {20, 57, 22, 72}, 21, 59, {20, 57, 22, 72}, nullptr, {},
     ListBox{kResolutions, {19, 57, 23, 72}, false, 20, 59, 3, false, {19, 57, 23, 72}, AfterList::kRestoreFrame}},
}};
// clang-format on

const FieldRow& rowOf(Field field) { return kFieldRows[static_cast<size_t>(field) - 1]; }

// The areas of the footer that a click acts on.
constexpr Box kPrintArea{23, 57, 23, 72}, kQuitArea{23, 7, 23, 12};

// The left column from top to bottom, then the right one, Quality last.
// clang-format off
constexpr std::array<Field, kFieldCount> kDrawOrder = {
    Field::kTifFile, Field::kSize,       Field::kCopies,   Field::kColorTable, Field::kPrinter,    Field::kLptPort,
    Field::kBrightness, Field::kGamma,   Field::kDuplex,   Field::kFilename,   Field::kResolution, Field::kQuality};
// clang-format on

bool inside(Box box, int16_t row, int16_t column) {
  return row >= box.top && row <= box.bottom && column >= box.left && column <= box.right;
}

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

void drawBox(Toolkit& kit, Box box, int16_t style) { drawFrame(kit, box, style, kDialog); }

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

  int16_t styleOf(Field field) const { return s_.focusField == static_cast<int16_t>(field) ? 2 : 1; }

  PassEnd drawPass() {
    for (const Field field : kDrawOrder) {
      const FieldRow& f = rowOf(field);
      writeAt(kit_, f.labelRow, f.labelColumn, f.label, kDialog);
      drawBox(kit_, f.box, styleOf(field));
      if (pending_ == field) {
        pending_.reset();
        const PassEnd end = carryOut(f);
        if (end != PassEnd::kDone) return end;
      }
      // The row inside the box is blanked first, so that what an edit left
      // in its cells does not show beside a shorter value.
      clearArea(kit_,
                {f.valueRow, static_cast<int16_t>(f.box.left + 1), f.valueRow, static_cast<int16_t>(f.box.right - 1)},
                kDialog);
      writeAt(kit_, f.valueRow, f.valueColumn, valueText(field), kDialog);
    }
    return PassEnd::kDone;
  }

  std::string valueText(Field field) const {
    switch (field) {
      case Field::kTifFile: return s_.tiffPath;
      case Field::kSize: return s_.sizeText;
      case Field::kBrightness: return helpers::numberText(s_.brightness);
      case Field::kCopies: return helpers::numberText(s_.copies);
      case Field::kGamma: return helpers::numberText(s_.gamma);
      case Field::kColorTable: return platform::fileNameOnly(s_.colorTablePath);
      case Field::kDuplex: return itemText(kDuplexModes, s_.duplexChoice);
      case Field::kPrinter: return itemText(kPrinters, s_.printer);
      case Field::kFilename: return s_.outputFileName;
      case Field::kLptPort: return helpers::numberText(s_.lptPort);
      case Field::kQuality: return helpers::numberText(s_.quality);
      case Field::kResolution: return itemText(kResolutions, s_.resolutionChoice);
    }
    return "";
  }

  // The selection a list field holds.
  int16_t listValue(Field field) const {
    switch (field) {
      case Field::kDuplex: return s_.duplexChoice;
      case Field::kPrinter: return s_.printer;
      case Field::kLptPort: return s_.lptPort;
      case Field::kQuality: return s_.quality;
      default: return s_.resolutionChoice;
    }
  }
  void setListValue(Field field, int16_t value) {
    switch (field) {
      case Field::kDuplex: s_.duplexChoice = value; break;
      case Field::kPrinter: s_.printer = static_cast<helpers::PrinterModel>(value); break;
      case Field::kLptPort: s_.lptPort = value; break;
      case Field::kQuality: s_.quality = value; break;
      default: s_.resolutionChoice = value; break;
    }
  }

  // The field's action: the picker, an edit, or a list.
  PassEnd carryOut(const FieldRow& f) {
    if (f.pickerTitle) {
      mouseHide(kit_);
      pickFile(frontEnd_, f.field == Field::kTifFile ? s_.tiffPath : s_.colorTablePath, f.pickerTitle);
      return PassEnd::kRebuild;
    }
    if (f.list) return chooseFromList(f);
    const std::string text = edit(f.edit);
    switch (f.field) {
      case Field::kSize: takeSize(text); break;
      case Field::kBrightness: takeSingle(text, s_.brightness); break;
      case Field::kCopies: takeCopies(text); break;
      case Field::kGamma: takeSingle(text, s_.gamma); break;
      case Field::kFilename: takeFileName(text); break;
      default: break;
    }
    return PassEnd::kDone;
  }

  // A new edit of a blank field, the mouse hidden meanwhile; returns the
  // field's cells.
  std::string edit(const EditCell& cell) {
    std::string text(static_cast<size_t>(cell.width), ' ');
    FieldEdit field;
    mouseHide(kit_);
    editField(kit_, text, {cell.row, cell.column, kDialog, kBlueText, cell.digitsOnly, false}, field);
    mouseShow(kit_);
    return text;
  }

  void beep() { frontEnd_.machine().console().beep(); }

  void takeSize(const std::string& text) {
    if (isValidSizeText(text) && fitsCommandLine(text)) s_.sizeText = text;
    else beep();
    if (allBlank(text)) s_.sizeText = "Default Size";
  }

  // Brightness and gamma: 0 becomes 1; a number beyond the single range
  // beeps and leaves the value as it was.
  void takeSingle(const std::string& text, float& value) {
    const auto typed = singleOf(helpers::numericValue(text));
    if (!typed) return beep();
    value = *typed == 0.0f ? 1.0f : *typed;
  }

  // Copies: 0 becomes 1; a count that does not fit 16 bits beeps and leaves
  // the value as it was.
  void takeCopies(const std::string& text) {
    const auto typed = wholeNumberOf(helpers::numericValue(text));
    if (!typed) return beep();
    s_.copies = *typed == 0 ? int16_t{1} : *typed;
  }

  void takeFileName(const std::string& text) {
    if (allBlank(text)) s_.outputFileName = "";
    if (isValidPathName(removeUnquotedBlanks(text)) != 0 && fitsCommandLine(text))
      s_.outputFileName = withoutTrailingBlanks(text);
  }

  // The field's list in its box over the fields; the item highlighted when
  // it ends becomes the value.
  PassEnd chooseFromList(const FieldRow& f) {
    const ListBox& l = *f.list;
    const int16_t value = listValue(f.field);
    clearArea(kit_, l.box, kDialog);
    drawBox(kit_, l.box, l.fieldStyle ? styleOf(f.field) : int16_t{1});
    PickListState list;
    list.selection = l.downward ? static_cast<int16_t>(5 - value) : value;
    pickList(kit_, l.items, static_cast<int16_t>(l.items.size()), {l.row, l.column, l.rows, 1, 5, kDialog, kHighlight},
             list);
    mouseHide(kit_);
    clearArea(kit_, l.clearAfter, kDialog);
    mouseShow(kit_);
    pause(frontEnd_, kListPause);
    setListValue(f.field, l.downward ? static_cast<int16_t>(5 - list.selection) : list.selection);
    switch (l.after) {
      case AfterList::kRedrawBox: drawBox(kit_, f.box, styleOf(f.field)); return PassEnd::kDone;
      case AfterList::kRestartPass: return PassEnd::kRestart;
      case AfterList::kRestoreFrame:
        // The frame's top border holds the title: it comes back with it.
        drawDialogFrame(kit_, "Current Selections");
        drawFooter(kit_);
        return PassEnd::kRestart;
    }
    return PassEnd::kDone;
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
      pending_ = static_cast<Field>(focus);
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
  std::optional<Field> pending_;  // the field whose action the next pass carries out
};

}  // namespace

MainScreenClick mainScreenClick(int16_t row, int16_t column) {
  for (const FieldRow& f : kFieldRows)
    if (inside(f.clickArea, row, column)) return {MainScreenClick::kField, f.field};
  if (inside(kPrintArea, row, column)) return {MainScreenClick::kPrint};
  if (inside(kQuitArea, row, column)) return {MainScreenClick::kQuit};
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
  // Korvo reads the text without its blanks: every part must be a length
  // it knows (inches, or cm or mm after the number).
  return helpers::numericValue(pieces[0]) > 0 && helpers::numericValue(pieces[1]) > 0 &&
         helpers::readSizeText("S" + removeUnquotedBlanks(text)).valid();
}

void runMainScreen(FrontEnd& frontEnd) { MainScreen(frontEnd).run(); }

void startKgui(FrontEnd& frontEnd) {
  Toolkit& kit = frontEnd.kit;
  platform::Machine& machine = frontEnd.machine();
  frontEnd.calibration = calibrateDelay(machine);
  frontEnd.startDrive = static_cast<char>(currentDriveLetter(machine));
  std::string readFailure;
  frontEnd.settings = loadSettings(machine, &readFailure);
  if (!readFailure.empty()) frontEnd.settingsUnread = readFailure;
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
  if (frontEnd.settingsUnread)
    showInBand(frontEnd, "Kgui.dat could not be read (" + *frontEnd.settingsUnread + "): the defaults are shown");
}

void runKgui(FrontEnd& frontEnd) {
  startKgui(frontEnd);
  runMainScreen(frontEnd);
}

}  // namespace frontend
