#include "platform/display/canvas_view.h"

#include <array>

#include "platform/display/cp437.h"

namespace platform {

namespace {

constexpr int kW = Canvas::kCellWidth, kH = Canvas::kCellHeight;

using ColorCounts = std::array<int, 16>;

// The colour counted most often; a tie goes to the background colour when
// preferBackground is set, else away from it, then to the lower number.
// -1 when nothing was counted.
int mostFrequent(const ColorCounts& counts, uint8_t background, bool preferBackground) {
  int best = -1;
  for (int c = 0; c < 16; ++c) {
    const int n = counts[static_cast<size_t>(c)];
    if (n == 0) continue;
    if (best < 0 || n > counts[static_cast<size_t>(best)]) {
      best = c;
    } else if (n == counts[static_cast<size_t>(best)]) {
      if (preferBackground ? c == background : best == background) best = c;
    }
  }
  return best;
}

// Box characters by the cell edges the lines cross: up 1, down 2, left 4, right 8.
constexpr std::array<const char*, 16> kBoxGlyphs = {
    " ", "│", "│", "│", "─", "┘", "┐", "┤", "─", "└", "┌", "├", "─", "┴", "┬", "┼",
};

// Braille: the pixel rows of the four dot rows, and the dot bits by (column, row).
constexpr std::array<int, 5> kDotRowTop = {0, 4, 7, 11, 14};
constexpr uint8_t kDotBits[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

std::string brailleGlyph(uint8_t bits) {
  // U+2800 + bits, three bytes of UTF-8.
  return {static_cast<char>(0xE2), static_cast<char>(0xA0 + (bits >> 6)), static_cast<char>(0x80 + (bits & 0x3F))};
}

}  // namespace

CanvasTerminalView::CanvasTerminalView(Canvas& canvas) : canvas_(canvas) {
  canvas_.setMessageSink([this](std::string_view text) {
    // A message may hold several lines, ended by carriage returns as on the screen.
    size_t start = 0;
    for (;;) {
      const size_t end = text.find('\r', start);
      plainLines_.emplace_back(text.substr(start, end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  });
}

CanvasTerminalView::~CanvasTerminalView() { canvas_.setMessageSink(nullptr); }

std::vector<std::string> CanvasTerminalView::takePlainLines() {
  std::vector<std::string> lines;
  lines.swap(plainLines_);
  return lines;
}

int CanvasTerminalView::terminalColorIndex(uint8_t egaColor) {
  // The nearest of the 6 x 6 x 6 cube (0, 95, 135, 175, 215, 255) and the grey ramp.
  static constexpr std::array<int, 16> kIndex = {16,  19, 34, 37, 124, 127, 130, 248,
                                                 240, 63, 83, 87, 203, 207, 227, 231};
  return kIndex[egaColor & 0x0F];
}

CanvasTerminalView::Cell CanvasTerminalView::pictureCell(int row, int column) const {
  const int page = canvas_.visualPage();
  const uint8_t background = canvas_.background();
  const int x0 = (column - 1) * kW, y0 = (row - 1) * kH;
  uint8_t shown[kH][kW];
  ColorCounts all{};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ++all[shown[y][x] = canvas_.shownColor(canvas_.pixel(page, x0 + x, y0 + y))];
  // The paper is the cell's commonest colour; a dot shows where anything else is.
  const auto paper = static_cast<uint8_t>(mostFrequent(all, background, true));
  uint8_t bits = 0;
  ColorCounts dotColors{};
  for (int dotColumn = 0; dotColumn < 2; ++dotColumn) {
    for (int dotRow = 0; dotRow < 4; ++dotRow) {
      ColorCounts inDot{};
      for (int y = kDotRowTop[static_cast<size_t>(dotRow)]; y < kDotRowTop[static_cast<size_t>(dotRow) + 1]; ++y)
        for (int x = dotColumn * 4; x < dotColumn * 4 + 4; ++x)
          if (shown[y][x] != paper) ++inDot[shown[y][x]];
      const int colour = mostFrequent(inDot, background, false);
      if (colour < 0) continue;
      bits |= kDotBits[dotColumn][dotRow];
      ++dotColors[static_cast<size_t>(colour)];
    }
  }
  if (bits == 0) return {" ", paper, paper};
  return {brailleGlyph(bits), static_cast<uint8_t>(mostFrequent(dotColors, background, false)), paper};
}

CanvasTerminalView::Cell CanvasTerminalView::frameCell(int row, int column) const {
  const int page = canvas_.visualPage();
  const uint8_t background = canvas_.background();
  const int x0 = (column - 1) * kW, y0 = (row - 1) * kH;
  auto ink = [&](int x, int y) {
    if (x < 0 || x >= Canvas::kWidth || y < 0 || y >= Canvas::kHeight) return false;
    // Text in a neighbouring cell is no line that runs on.
    if (canvas_.cellCharacter(page, y / kH + 1, x / kW + 1) != 0) return false;
    return canvas_.shownColor(canvas_.pixel(page, x, y)) != background;
  };
  ColorCounts counts{};
  for (int y = y0; y < y0 + kH; ++y)
    for (int x = x0; x < x0 + kW; ++x)
      if (ink(x, y)) ++counts[canvas_.shownColor(canvas_.pixel(page, x, y))];
  const int colour = mostFrequent(counts, background, false);
  if (colour < 0) return {" ", background, background};

  // An edge counts as crossed where a line pixel on it continues into the
  // neighbouring cell.
  unsigned edges = 0;
  for (int y = y0; y < y0 + kH; ++y) {
    if (ink(x0, y) && ink(x0 - 1, y)) edges |= 4;
    if (ink(x0 + kW - 1, y) && ink(x0 + kW, y)) edges |= 8;
  }
  for (int x = x0; x < x0 + kW; ++x) {
    if (ink(x, y0) && ink(x, y0 - 1)) edges |= 1;
    if (ink(x, y0 + kH - 1) && ink(x, y0 + kH)) edges |= 2;
  }
  // Pixels that reach no edge are no frame: show them as they are.
  if (edges == 0) return pictureCell(row, column);
  return {kBoxGlyphs[edges], static_cast<uint8_t>(colour), background};
}

CanvasTerminalView::Cell CanvasTerminalView::composeCell(int row, int column) const {
  const int page = canvas_.visualPage();
  if (const uint8_t c = canvas_.cellCharacter(page, row, column))
    return {std::string(cp437ToUtf8(c)), canvas_.shownColor(canvas_.cellColor(page, row, column)),
            canvas_.background()};
  if (canvas_.cellHasPicture(page, row, column)) return pictureCell(row, column);
  return frameCell(row, column);
}

std::vector<CanvasTerminalView::Cell> CanvasTerminalView::cells() const {
  std::vector<Cell> grid(static_cast<size_t>(Canvas::kRows) * Canvas::kColumns);
  if (!canvas_.inGraphicsMode()) return grid;
  for (int row = 1; row <= Canvas::kRows; ++row)
    for (int column = 1; column <= Canvas::kColumns; ++column)
      grid[static_cast<size_t>((row - 1) * Canvas::kColumns + column - 1)] = composeCell(row, column);
  return grid;
}

std::string CanvasTerminalView::update(bool full) {
  if (!full && !shown_.empty() && canvas_.version() == shownVersion_) return {};
  std::vector<Cell> now = cells();
  const bool redrawAll = full || shown_.size() != now.size();
  std::string out;
  int atRow = -1, atColumn = -1;  // where the terminal cursor is, when known
  int foreground = -1, background = -1;
  for (size_t i = 0; i < now.size(); ++i) {
    const Cell& cell = now[i];
    if (!redrawAll && cell == shown_[i]) continue;
    const int row = static_cast<int>(i) / Canvas::kColumns, column = static_cast<int>(i) % Canvas::kColumns;
    if (row != atRow || column != atColumn)
      out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    if (cell.foreground != foreground || cell.background != background) {
      out += "\x1b[";
      out += cell.foreground == kTerminalDefault ? "39" : "38;5;" + std::to_string(terminalColorIndex(cell.foreground));
      out +=
          cell.background == kTerminalDefault ? ";49" : ";48;5;" + std::to_string(terminalColorIndex(cell.background));
      out += "m";
      foreground = cell.foreground;
      background = cell.background;
    }
    out += cell.glyph;
    atRow = row;
    atColumn = column + 1;
  }
  if (!out.empty()) {
    out += "\x1b[0m";
    out += canvas_.inGraphicsMode() ? "\x1b[?25l" : "\x1b[1;1H\x1b[?25h";
  }
  shown_ = std::move(now);
  shownVersion_ = canvas_.version();
  return out;
}

}  // namespace platform
