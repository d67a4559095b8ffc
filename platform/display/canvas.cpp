/*
 * Keeps a two-page graphics screen in memory and draws text and shapes on it. Each page has a
 * layer of pixel colour numbers and three layers of cells: character, text colour and a mark for
 * cells that hold a picture; text and filled boxes must keep them in step. Drawing goes to the
 * active page at that page's own cursor, while writePng takes the visual page. Changes to the
 * content raise version_, by which views notice them. Cleared pixels are 0, whatever the
 * background colour is, because the palette gives entry 0 that colour.
 */
#include "platform/display/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/display/font8x14.h"
#include "platform/display/png_file.h"

namespace platform {

namespace {
constexpr size_t kPagePixels = static_cast<size_t>(Canvas::kWidth) * Canvas::kHeight;
constexpr size_t kPageCells = static_cast<size_t>(Canvas::kRows) * Canvas::kColumns;
}  // namespace

// The pages lie one after the other in each layer. The sizes are set once here; later code
// overwrites in place.
Canvas::Canvas()
    : pixels_(kPages * kPagePixels, 0),
      cellChars_(kPages * kPageCells, 0),
      cellColors_(kPages * kPageCells, 0),
      cellPicture_(kPages * kPageCells, 0) {}

// Does not raise version_, so that a caller clearing both pages counts one change.
void Canvas::clearPage(int page) {
  const auto p = static_cast<size_t>(page);
  std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(p * kPagePixels), kPagePixels, uint8_t{0});
  for (auto* layer : {&cellChars_, &cellColors_, &cellPicture_})
    std::fill_n(layer->begin() + static_cast<std::ptrdiff_t>(p * kPageCells), kPageCells, uint8_t{0});
  cursors_[p] = Cursor{};
}

void Canvas::setGraphicsMode(uint8_t background) {
  graphics_ = true;
  background_ = background & 0x0F;
  textColor_ = 15;
  activePage_ = visualPage_ = 0;
  for (int page = 0; page < kPages; ++page) clearPage(page);
  ++version_;
}

// Only the flag changes; the pages keep their content in memory.
void Canvas::setTextMode() {
  graphics_ = false;
  ++version_;
}

void Canvas::setActivePage(int page) {
  // A page out of range is ignored. version_ stays, since what is shown does not change.
  if (page >= 0 && page < kPages) activePage_ = page;
}

void Canvas::setVisualPage(int page) {
  if (page < 0 || page >= kPages) return;
  visualPage_ = page;
  ++version_;
}

void Canvas::clear() {
  clearPage(activePage_);
  ++version_;
}

void Canvas::locate(int row, int column) {
  Cursor& cursor = cursors_[static_cast<size_t>(activePage_)];
  cursor.row = std::clamp(row, 1, kRows);
  cursor.column = std::clamp(column, 1, kColumns);
}

void Canvas::drawCharacter(uint8_t code) {
  Cursor& cursor = cursors_[static_cast<size_t>(activePage_)];
  // The wrap waits for the next character. A text that ends in column 80 leaves the cursor at 81,
  // so filling row 25 does not scroll the page yet.
  if (cursor.column > kColumns) newline();
  const uint8_t* glyph = kFont8x14[code];
  // Cells count from 1 and pixels from 0: row 2, column 3 starts at x 16, y 14.
  const int x0 = (cursor.column - 1) * kCellWidth, y0 = (cursor.row - 1) * kCellHeight;
  for (int dy = 0; dy < kCellHeight; ++dy) {
    uint8_t* row = &pixels_[pixelIndex(activePage_, x0, y0 + dy)];
    // The highest bit is the leftmost pixel. Unset bits write 0, so the character replaces what
    // was in the cell, and its picture mark goes below.
    for (int dx = 0; dx < kCellWidth; ++dx) row[dx] = (glyph[dy] & (0x80 >> dx)) ? textColor_ : uint8_t{0};
  }
  const size_t cell = cellIndex(activePage_, cursor.row, cursor.column);
  // A NUL shows as a blank; it still counts as printed.
  cellChars_[cell] = code == 0 ? uint8_t{' '} : code;
  cellColors_[cell] = textColor_;
  cellPicture_[cell] = 0;
  ++cursor.column;
}

void Canvas::print(std::string_view text) {
  for (char c : text) {
    // Only a carriage return breaks the line; a line feed is drawn as the character with code 10.
    if (c == '\r') newline();
    else drawCharacter(static_cast<uint8_t>(c));
  }
  ++version_;
}

void Canvas::scrollUp() {
  const auto page = static_cast<size_t>(activePage_);
  const auto pixelsFirst = pixels_.begin() + static_cast<std::ptrdiff_t>(page * kPagePixels);
  const auto rowPixels = static_cast<std::ptrdiff_t>(kWidth) * kCellHeight;
  // Source and target overlap; copying forwards works because the target lies before the source.
  std::copy(pixelsFirst + rowPixels, pixelsFirst + static_cast<std::ptrdiff_t>(kPagePixels), pixelsFirst);
  // The 350 lines hold 25 rows exactly, so the last text row is the last 14 lines.
  std::fill(pixelsFirst + static_cast<std::ptrdiff_t>(kPagePixels) - rowPixels,
            pixelsFirst + static_cast<std::ptrdiff_t>(kPagePixels), uint8_t{0});
  for (auto* layer : {&cellChars_, &cellColors_, &cellPicture_}) {
    const auto first = layer->begin() + static_cast<std::ptrdiff_t>(page * kPageCells);
    const auto end = first + static_cast<std::ptrdiff_t>(kPageCells);
    std::copy(first + kColumns, end, first);
    std::fill(end - kColumns, end, uint8_t{0});
  }
}

void Canvas::newline() {
  Cursor& cursor = cursors_[static_cast<size_t>(activePage_)];
  cursor.column = 1;
  if (cursor.row < kRows) ++cursor.row;
  else scrollUp();
  ++version_;
}

void Canvas::printMessage(std::string_view text) {
  print(text);
  // A message of exactly 80 characters from column 1 takes one row: the wrap is still pending when
  // newline sets the column back to 1.
  newline();
  if (messageSink_) messageSink_(text);
}

// Sets the picture mark but does not remove it, since one pixel cannot tell whether the rest of
// the cell is empty. The colour must already be cut to 4 bits.
void Canvas::plot(int x, int y, uint8_t colour, bool picture) {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
  pixels_[pixelIndex(activePage_, x, y)] = colour;
  if (picture) cellPicture_[cellIndex(activePage_, y / kCellHeight + 1, x / kCellWidth + 1)] = 1;
}

void Canvas::plotLine(int x1, int y1, int x2, int y2, uint8_t colour) {
  colour &= 0x0F;
  // Only sloping lines mark their cells as picture; horizontal and vertical ones, and so the
  // outlines of box, leave the marks alone.
  const bool sloping = x1 != x2 && y1 != y2;
  // Bresenham in its midpoint form: step along the longer axis; the other
  // coordinate is the nearest pixel to the true line (halves away from the
  // start). Steps off the screen are skipped, so far-away end points cost
  // nothing.
  const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  const int64_t adx = std::abs(dx), ady = std::abs(dy);
  const int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const bool alongX = adx >= ady;
  const int64_t steps = alongX ? adx : ady, minor = alongX ? ady : adx;
  const int64_t start = alongX ? x1 : y1, dir = alongX ? sx : sy, limit = alongX ? kWidth : kHeight;
  // The steps n with 0 <= start + dir * n < limit.
  int64_t first = 0, last = steps;
  // From x -1000 to 1000 this leaves the steps 1000 to 1639, just the 640 on the screen. A line
  // wholly to one side gets first above last, and the loop does not run.
  if (dir > 0) {
    first = std::max(first, -start);
    last = std::min(last, limit - 1 - start);
  } else {
    first = std::max(first, start - (limit - 1));
    last = std::min(last, start);
  }
  // Adding steps before dividing by twice steps rounds to the nearest pixel. For 5 along and 2
  // across, step 1 gives 9 / 10 = 0 and step 2 gives 13 / 10 = 1. Equal end points have no steps
  // and draw one pixel.
  for (int64_t n = first; n <= last; ++n) {
    // 128 bits: with end points far off the screen the product outgrows 64.
    const auto offset =
        steps == 0 ? int64_t{0} : static_cast<int64_t>((__int128{2} * n * minor + steps) / (__int128{2} * steps));
    const int64_t x = alongX ? x1 + sx * n : x1 + sx * offset;
    const int64_t y = alongX ? y1 + sy * offset : y1 + sy * n;
    // The limits above hold only the longer axis on the screen, so the other coordinate is tested
    // for each pixel.
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) plot(static_cast<int>(x), static_cast<int>(y), colour, sloping);
  }
}

void Canvas::line(int x1, int y1, int x2, int y2, uint8_t colour) {
  plotLine(x1, y1, x2, y2, colour);
  ++version_;
}

void Canvas::box(int x1, int y1, int x2, int y2, uint8_t colour) {
  plotLine(x1, y1, x2, y1, colour);
  plotLine(x2, y1, x2, y2, colour);
  plotLine(x2, y2, x1, y2, colour);
  plotLine(x1, y2, x1, y1, colour);
  ++version_;
}

void Canvas::fillBox(int x1, int y1, int x2, int y2, uint8_t colour) {
  colour &= 0x0F;
  // Corners may come in either order, and the box is cut to the screen: x from 10 to -5 becomes 0
  // to 10.
  const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), kWidth - 1);
  const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), kHeight - 1);
  ++version_;
  if (left > right || top > bottom) return;
  for (int y = top; y <= bottom; ++y) std::fill_n(&pixels_[pixelIndex(activePage_, left, y)], right - left + 1, colour);
  // A box in the background colour erases; any other makes a picture. Cells
  // it covers whole lose their text.
  const bool erases = shownColor(colour) == background_;
  for (int row = top / kCellHeight + 1; row <= bottom / kCellHeight + 1; ++row) {
    for (int column = left / kCellWidth + 1; column <= right / kCellWidth + 1; ++column) {
      const int cx = (column - 1) * kCellWidth, cy = (row - 1) * kCellHeight;
      // A box from (4, 0) to (23, 13) covers columns 2 and 3 whole but only half of column 1,
      // which therefore keeps its character.
      const bool whole = left <= cx && right >= cx + kCellWidth - 1 && top <= cy && bottom >= cy + kCellHeight - 1;
      const size_t cell = cellIndex(activePage_, row, column);
      if (whole) cellChars_[cell] = cellColors_[cell] = 0;
      // A partly erased cell keeps its mark, as picture pixels may remain in the uncovered part.
      if (!erases) cellPicture_[cell] = 1;
      else if (whole) cellPicture_[cell] = 0;
    }
  }
}

void Canvas::setPixel(int x, int y, uint8_t colour) {
  colour &= 0x0F;
  // A pixel in the background colour sets no mark, but does not take an existing one away either.
  plot(x, y, colour, shownColor(colour) != background_);
  ++version_;
}

uint8_t Canvas::pixel(int page, int x, int y) const {
  if (page < 0 || page >= kPages || x < 0 || x >= kWidth || y < 0 || y >= kHeight) return 0;
  return pixels_[pixelIndex(page, x, y)];
}

uint8_t Canvas::cellCharacter(int page, int row, int column) const {
  return validCell(page, row, column) ? cellChars_[cellIndex(page, row, column)] : uint8_t{0};
}

uint8_t Canvas::cellColor(int page, int row, int column) const {
  return validCell(page, row, column) ? cellColors_[cellIndex(page, row, column)] : uint8_t{0};
}

bool Canvas::cellHasPicture(int page, int row, int column) const {
  return validCell(page, row, column) && cellPicture_[cellIndex(page, row, column)] != 0;
}

// Cells without a character read as 0 and keep their blank, so the text is 80 characters long even
// for a row outside the page.
std::string Canvas::rowText(int page, int row) const {
  std::string text(kColumns, ' ');
  for (int column = 1; column <= kColumns; ++column)
    if (const uint8_t c = cellCharacter(page, row, column))
      text[static_cast<size_t>(column - 1)] = static_cast<char>(c);
  return text;
}

bool Canvas::writePng(const std::string& path) const {
  // An indexed picture whose entry 0 is the background colour, as the EGA's
  // palette register 0 is.
  std::array<uint8_t, 16 * 3> palette{};
  for (size_t i = 0; i < 16; ++i) {
    const Rgb rgb = kEgaColors[shownColor(static_cast<uint8_t>(i))];
    palette[3 * i] = rgb.red, palette[3 * i + 1] = rgb.green, palette[3 * i + 2] = rgb.blue;
  }
  PngFile png;
  if (!png.open(path, kWidth, kHeight, palette)) return false;
  // Pixels go out as bare colour numbers from top to bottom; the palette alone turns them into
  // colours.
  for (int y = 0; y < kHeight; ++y) png.writeRow(&pixels_[pixelIndex(visualPage_, 0, y)]);
  // Success is told only after closing, so a failure reported there reaches the caller.
  return png.close();
}

}  // namespace platform
