// screenkit_demo: the toolkit on a real terminal, the way the front end uses
// it. A dialog with a frame and a shadow, a text field edited with the keys
// and the mouse, and a three-column list; Tab moves between the two, a
// click moves there too, Enter or a double click in the list copies the
// item into the field, Escape or Alt+Q ends. KORVO_VIDEO chooses the video
// adapter. A developer's tool, not installed.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/display/text_video.h"
#include "platform/display/text_video_view.h"
#include "platform/dos/dos_drives.h"
#include "platform/host/host_console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "screenkit/delay.h"
#include "screenkit/line_editor.h"
#include "screenkit/mouse.h"
#include "screenkit/pick_list.h"
#include "screenkit/video.h"

namespace {

using namespace screenkit;

// The low four bits of an attribute are the foreground colour and the high bits the background, so
// 0x70 is black on light grey and 0x74 red on the same ground.
constexpr uint8_t kDialog = 0x70, kLabel = 0x71, kRed = 0x74, kEdit = 0x71, kHighlight = 0x15;
// The field covers columns 19 to 38 of row 6, which leaves one blank cell on each side inside the
// frame that drawAreas puts at columns 17 and 40. Moving the field means changing that frame and
// inFieldBox as well.
constexpr int16_t kFieldRow = 6, kFieldColumn = 19, kFieldWidth = 20;
constexpr int16_t kListRow = 10, kListColumn = 8, kListRows = 12, kListColumns = 3, kListGap = 5;
using platform::key::kEnter, platform::key::kEscape, platform::key::kTab;
// Alt+Q yields no character, only scan code 16, and the negative sign keeps it apart from
// character codes.
constexpr int16_t kAltQ = -16;

// clang-format off
const std::vector<std::string> kColours = {
    "Black       ", "Blue        ", "Green       ", "Cyan        ", "Red         ", "Magenta     ",
    "Brown       ", "Light grey  ", "Dark grey   ", "Light blue  ", "Light green ", "Light cyan  ",
    "Light red   ", "Pink        ", "Yellow      ", "White       ", "Amber       ", "Aqua        ",
    "Beige       ", "Coral       ", "Crimson     ", "Gold        ", "Indigo      ", "Ivory       ",
    "Khaki       ", "Lavender    ", "Lime        ", "Maroon      ", "Navy        ", "Olive       ",
    "Orange      ", "Orchid      ", "Peach       ", "Plum        ", "Salmon      ", "Sienna      ",
    "Silver      ", "Tan         ", "Teal        ", "Violet      ",
};
// clang-format on

void writeAt(Toolkit& kit, int16_t row, int16_t column, const std::string& text, uint8_t attribute) {
  // The position must be set first, because printAtCursor takes its starting cell from the text
  // cursor.
  placeCursor(kit, row, column);
  printAtCursor(kit, text, attribute);
}

// Cuts a longer text as well as filling up a shorter one. The fixed length lets a new text wipe
// out what an earlier, longer one left on the screen.
std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// Paints from back to front: background, dialog, shadow, frame, then texts. The title has to
// follow the frame because it replaces part of the top border, columns 33 to 52.
void drawDialog(Toolkit& kit) {
  fillArea(kit, {1, 1, 25, 80}, 0x01, 176);
  clearArea(kit, {1, 1, 2, 80}, 0x1F);
  writeAt(kit, 2, 11, "Screen kit demo", 0x17);
  clearArea(kit, {4, 2, 23, 77}, kDialog);
  // The shadow changes attributes only, so the background pattern stays visible in it. It runs one
  // row below the dialog and, with the next call, two columns to its right.
  setAreaAttribute(kit, {24, 5, 24, 78}, 0x08);
  setAreaAttribute(kit, {5, 78, 24, 79}, 0x08);
  drawFrame(kit, {4, 2, 23, 77}, 2, kDialog);
  writeAt(kit, 4, 33, "[Frame, field, list]", kDialog);
  writeAt(kit, 6, 5, "Name", kDialog);
  writeAt(kit, 8, 5, "Colours:", kLabel);
  writeAt(kit, 8, 59, "Last ending:", kLabel);
  drawFrame(kit, {9, 59, 22, 74}, 1, kDialog);
  // These 12 characters fill columns 7 to 18, the range that onQuit tests for a click.
  writeAt(kit, 23, 7, "<Quit> Alt-Q", kRed);
  writeAt(kit, 23, 46, "Tab: other area  Ins: insert", kLabel);
}

// The double border marks the area that has the focus. Both frames are redrawn in the same cells,
// so the earlier style is fully overwritten.
void drawAreas(Toolkit& kit, bool fieldActive) {
  drawFrame(kit, {5, 17, 7, 40}, fieldActive ? 2 : 1, kDialog);
  drawFrame(kit, {9, 5, 22, 57}, fieldActive ? 1 : 2, kDialog);
}

// Each line is padded to 12 cells, columns 61 to 72, and so stays inside the frame at 59 and 74. A
// selection of 0 blanks the item line.
void showEnding(Toolkit& kit, const char* where, int16_t code, int16_t selection) {
  writeAt(kit, 11, 61, padded(where, 12), kDialog);
  writeAt(kit, 12, 61, padded("code " + std::to_string(code), 12), kDialog);
  writeAt(kit, 13, 61, padded(selection > 0 ? "item " + std::to_string(selection) : "", 12), kDialog);
  writeAt(kit, 15, 61, padded("adapter " + std::to_string(static_cast<int>(kit.videoState.adapter)), 12), kDialog);
  writeAt(kit, 16, 61, padded(kit.mousePresent ? "mouse" : "no mouse", 12), kDialog);
}

// The hit boxes include the borders and repeat the coordinates of the frames in drawAreas.
bool inListBox(int16_t row, int16_t column) { return row >= 9 && row <= 22 && column >= 5 && column <= 57; }
bool inFieldBox(int16_t row, int16_t column) { return row >= 5 && row <= 7 && column >= 17 && column <= 40; }
bool onQuit(int16_t row, int16_t column) { return row == 23 && column >= 7 && column <= 18; }

}  // namespace

// The objects are declared in order of dependence: the video needs the machine's BIOS data, the
// view needs the video and the mouse, and the toolkit needs the machine and the video.
int main() {
  platform::HostClock clock;
  platform::DosDrives drives = platform::DosDrives::fromEnvironment();
  platform::HostConsole console(true);
  platform::Machine machine(clock, drives, console);
  platform::TextVideo video(machine.biosData(), platform::selectAdapterModel(machine.environment("KORVO_VIDEO")));
  platform::TextVideoView view(video, &machine.mouse());
  console.setView(&view);
  Toolkit kit(machine, video);

  const int32_t calibration = calibrateDelay(machine);
  drawDialog(kit);
  mouseReset(kit);
  mouseShow(kit);

  std::string field(kFieldWidth, ' ');
  // The selection counts from 1, and cursorColumn is a screen column rather than an index into the
  // field. All of these outlive a single pass, so each area resumes where it was left.
  int16_t selection = 1, top = 1, cursorColumn = kFieldColumn;
  bool fieldActive = true;
  for (bool running = true; running;) {
    // A text mouse pointer lives in the screen cells themselves, so it is taken away before they
    // are drawn over.
    mouseHide(kit);
    drawAreas(kit, fieldActive);
    mouseShow(kit);
    int16_t code = 0, row = 0, column = 0;
    if (fieldActive) {
      row = kFieldRow;
      column = kFieldColumn;
      FieldEdit edit;
      edit.cursorColumn = cursorColumn;
      editFieldWithMouse(kit, field, {row, column, kDialog, kEdit}, edit);
      code = edit.code;
      // From here row and column hold the place where the edit ended, which the click tests below
      // rely on.
      row = edit.row;
      column = edit.column;
      cursorColumn = edit.cursorColumn;
      showEnding(kit, "field", code, 0);
      // Other endings, Enter among them, leave the focus here, and the next pass edits the field
      // again from the saved cursor column.
      if (code == kTab || (code == kLeftClick && inListBox(row, column))) fieldActive = false;
    } else {
      row = kListRow;
      column = kListColumn;
      video.setCursorShape(0x20, 0x00);  // no text cursor while the list has the focus
      PickListState list{selection, top};
      pickList(kit, kColours, static_cast<int16_t>(kColours.size()),
               {row, column, kListRows, kListColumns, kListGap, kDialog, kHighlight}, list);
      selection = list.selection;
      top = list.top;
      code = list.code;
      row = list.row;
      column = list.column;
      showEnding(kit, code == kDoubleClick ? "double click" : "list", code, selection);
      if (code == kEnter || code == kDoubleClick) {
        mouseHide(kit);
        // Selection 6 takes kColours[5], "Magenta", and the padding brings its 12 characters up to
        // the field's 20.
        field = padded(kColours[static_cast<size_t>(selection - 1)], kFieldWidth);
        writeAt(kit, kFieldRow, kFieldColumn, field, kDialog);
        mouseShow(kit);
        // The old column belonged to the text just replaced, so editing starts again at the first
        // cell.
        cursorColumn = kFieldColumn;
      }
      if (code == kTab || code == kEnter || code == kDoubleClick || (code == kLeftClick && inFieldBox(row, column)))
        fieldActive = true;
      delayUnits(machine, 333, calibration);  // one press does not act twice
    }
    // The mouse endings are 1000 to 1003, so the comparison admits every button and keeps key
    // codes from being tested against a position.
    if (code == kEscape || code == kAltQ || (code >= kLeftClick && onQuit(row, column))) running = false;
  }

  mouseHide(kit);
  clearArea(kit, {1, 1, 25, 80}, 0x07);
  console.finish();
  // The selection starts at 1, so item 1 is reported even when the list was never entered.
  std::printf("field \"%s\", item %d (%s)\n", field.c_str(), selection,
              kColours[static_cast<size_t>(selection - 1)].c_str());
  return 0;
}
