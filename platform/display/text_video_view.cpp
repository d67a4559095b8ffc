#include "platform/display/text_video_view.h"

#include "platform/display/cp437.h"

namespace platform {
namespace {

// The PC's colour numbers (blue 1, green 2, red 4) in the terminal's order
// (red 1, green 2, blue 4).
constexpr int kAnsiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Grey level of each PC colour on a monochrome monitor in a colour mode:
// 0 black, 1 dark grey, 2 light grey, 3 white, by the colour's brightness.
constexpr int kGreyLevel[16] = {0, 0, 1, 1, 1, 1, 1, 2, 1, 1, 2, 2, 2, 2, 3, 3};
constexpr int kGreyForeground[4] = {30, 90, 37, 97};
constexpr int kGreyBackground[4] = {40, 100, 47, 107};

// Pointer of the mouse driver in text mode: the cell's colours inverted
// (screen mask 77FFh, cursor mask 7700h).
uint8_t withPointer(uint8_t attribute) { return static_cast<uint8_t>((attribute & 0x77) ^ 0x77); }

std::string moveTo(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

bool invisibleOnMonochrome(uint8_t attribute) { return (attribute & 0x77) == 0; }

}  // namespace

std::string TextVideoView::styleOf(uint8_t attribute) const {
  const AdapterModel& model = video_.model();
  std::string s = "\x1b[0";
  const int foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
  if (model.monoController) {
    if ((attribute & 0x07) == 0 && background == 7) {
      s += ";7";
    } else if (!invisibleOnMonochrome(attribute)) {
      if (attribute & 0x08) s += ";1";
      if ((attribute & 0x07) == 1) s += ";4";
    }
  } else if (model.monoDisplay) {
    s += ";" + std::to_string(kGreyForeground[kGreyLevel[foreground]]);
    s += ";" + std::to_string(kGreyBackground[kGreyLevel[background]]);
  } else {
    s += ";" + std::to_string((foreground < 8 ? 30 : 90) + kAnsiColor[foreground & 7]);
    s += ";" + std::to_string(40 + kAnsiColor[background]);
  }
  if ((attribute & 0x80) && !(model.monoController && invisibleOnMonochrome(attribute))) s += ";5";
  return s + "m";
}

TextVideoView::Shown TextVideoView::effectiveCell(int row, int column) const {
  const TextVideo::Cell cell = video_.displayedCell(row, column);
  Shown s{cell.character, cell.attribute, true};
  if (mouse_ && mouse_->present && mouse_->visibleCount >= 0 && mouse_->y / 8 == row && mouse_->x / 8 == column)
    s.attribute = withPointer(s.attribute);
  return s;
}

TextVideoView::CursorShown TextVideoView::hardwareCursor() const {
  const uint8_t page = video_.videoMode().activePage;
  const TextVideo::CursorInfo c = video_.cursor(page);
  const int start = c.startLine & 0x1F, end = c.endLine & 0x1F;
  CursorShown shown;
  shown.visible = !(c.startLine & 0x20) && start <= end && c.row < kTextRows && c.column < kTextColumns;
  if (!shown.visible) return shown;
  shown.row = c.row;
  shown.column = c.column;
  // Cells are 14 scan lines high on the monochrome controller; colour text
  // modes take the cursor in the CGA's 8 lines. A cursor over half the cell
  // or more shows as a block.
  const int cellLines = video_.model().monoController ? 14 : 8;
  shown.block = (end - start + 1) * 2 >= cellLines;
  return shown;
}

std::string TextVideoView::update(bool full) {
  const bool all = full || !anythingShown_;
  std::string out;
  std::string style;
  bool cellsWritten = false;
  for (int row = 0; row < kTextRows; ++row) {
    int column = 0;
    while (column < kTextColumns) {
      Shown cell = effectiveCell(row, column);
      if (!all && cell == shownAt(row, column)) {
        ++column;
        continue;
      }
      out += moveTo(row, column);
      while (column < kTextColumns && (all || !(cell == shownAt(row, column)))) {
        const std::string cellStyle = styleOf(cell.attribute);
        if (cellStyle != style) {
          out += cellStyle;
          style = cellStyle;
        }
        const bool blank = video_.model().monoController && invisibleOnMonochrome(cell.attribute);
        out += blank ? std::string_view(" ") : cp437ToUtf8(cell.character);
        shownAt(row, column) = cell;
        cellsWritten = true;
        if (++column < kTextColumns) cell = effectiveCell(row, column);
      }
    }
  }
  if (cellsWritten) out += "\x1b[0m";

  const CursorShown cursor = hardwareCursor();
  if (cursor.visible) {
    if (all || cellsWritten || cursor.row != cursorShown_.row || cursor.column != cursorShown_.column)
      out += moveTo(cursor.row, cursor.column);
    if (all || !cursorShown_.visible || cursor.block != cursorShown_.block)
      out += cursor.block ? "\x1b[2 q" : "\x1b[4 q";
    if (all || !cursorShown_.visible) out += "\x1b[?25h";
  } else if (all || cursorShown_.visible) {
    out += "\x1b[?25l";
  }
  cursorShown_ = cursor;
  anythingShown_ = true;
  return out;
}

}  // namespace platform
