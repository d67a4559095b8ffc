#pragma once
// Korvo's display: the EGA/VGA 640 x 350 16-colour graphics mode with
// 8 x 14 text cells (80 x 25) and two pages, as BASIC drew on it.
//
// The canvas is the truth: pixels per page, plus the text printed into each
// cell (so the terminal view can show characters). Views read it.
//
// Pixels hold colour numbers as the EGA's memory does: 0 is the background,
// which shows as the colour given to setGraphicsMode, so drawing in colour 0
// draws in the background colour. Pages count from 0; rows and columns of
// text count from 1, pixels from (0, 0) at the top left.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Rgb {
  uint8_t red, green, blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The 16 standard EGA colours.
// clang-format off
inline constexpr std::array<Rgb, 16> kEgaColors = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// clang-format on

class Canvas {
 public:
  static constexpr int kWidth = 640, kHeight = 350;
  static constexpr int kRows = 25, kColumns = 80, kCellWidth = 8, kCellHeight = 14;
  static constexpr int kPages = 2;

  Canvas();

  // Switch to the graphics mode: both pages cleared to the background colour,
  // active and visual page 0, cursor at (1, 1), text colour 15.
  void setGraphicsMode(uint8_t background);
  // Back to 80 x 25 text mode: the graphics screen is gone. Views show
  // nothing of it any more; the pages keep their last contents, so a test
  // can still read what was on the screen.
  void setTextMode();
  bool inGraphicsMode() const { return graphics_; }

  // Pages outside 0 and 1 are ignored.
  void setActivePage(int page);
  void setVisualPage(int page);
  int activePage() const { return activePage_; }
  int visualPage() const { return visualPage_; }

  // CLS: the active page to the background colour, cursor to (1, 1).
  void clear();
  void setTextColor(uint8_t colour) { textColor_ = colour & 0x0F; }
  uint8_t textColor() const { return textColor_; }
  uint8_t background() const { return background_; }
  // The colour a colour number shows as: 0 shows as the background colour.
  uint8_t shownColor(uint8_t colour) const { return colour == 0 ? background_ : colour; }

  // Text cursor, 1-based. Each page keeps its own cursor, as the BIOS does;
  // these act on the active page's. Positions outside the screen are
  // brought to its nearest edge.
  void locate(int row, int column);
  int cursorRow() const { return cursors_[static_cast<size_t>(activePage_)].row; }
  // 81 after a character was printed in column 80: the next character
  // goes to the start of the next row.
  int cursorColumn() const { return cursors_[static_cast<size_t>(activePage_)].column; }
  // Draws the characters at the cursor in the text colour (each cell's
  // background becomes the background colour) and moves the cursor on;
  // past column 80 it wraps to the next row. A carriage return (13) starts
  // a new line, as BASIC's PRINT does.
  void print(std::string_view text);
  // The cursor to column 1 of the next row; below row 25 the page scrolls up
  // by one text row.
  void newline();
  // print + newline, and the line also goes to the message sink: refusals,
  // errors, help, tag report and copies messages, which the plain view
  // writes as lines when standard output is not a terminal.
  void printMessage(std::string_view text);
  void setMessageSink(std::function<void(std::string_view)> sink) { messageSink_ = std::move(sink); }

  // LINE (x1, y1)-(x2, y2), colour; box outline and filled box. Both end
  // points are drawn; whatever falls outside the screen is left out.
  void line(int x1, int y1, int x2, int y2, uint8_t colour);
  void box(int x1, int y1, int x2, int y2, uint8_t colour);
  void fillBox(int x1, int y1, int x2, int y2, uint8_t colour);
  void setPixel(int x, int y, uint8_t colour);

  // Reading it back (for views and tests). Outside the screen: 0.
  uint8_t pixel(int page, int x, int y) const;
  // Character printed in a cell (0 when none since the last clear) and its colour.
  uint8_t cellCharacter(int page, int row, int column) const;
  uint8_t cellColor(int page, int row, int column) const;
  // Whether a filled box, a sloping line or a single pixel was drawn into a
  // cell since it was last cleared or printed on: views show such cells as
  // a picture, the others' lines as frames.
  bool cellHasPicture(int page, int row, int column) const;
  // The 80 characters of a row, blanks where nothing was printed.
  std::string rowText(int page, int row) const;
  // Grows by one with every change; views redraw when it moved.
  uint64_t version() const { return version_; }

  // The visual page as a PNG picture; false when the file cannot be written.
  bool writePng(const std::string& path) const;

 private:
  struct Cursor {
    int row = 1, column = 1;
  };
  static size_t pixelIndex(int page, int x, int y) {
    return (static_cast<size_t>(page) * kHeight + static_cast<size_t>(y)) * kWidth + static_cast<size_t>(x);
  }
  static size_t cellIndex(int page, int row, int column) {
    return (static_cast<size_t>(page) * kRows + static_cast<size_t>(row - 1)) * kColumns +
           static_cast<size_t>(column - 1);
  }
  static bool validCell(int page, int row, int column) {
    return page >= 0 && page < kPages && row >= 1 && row <= kRows && column >= 1 && column <= kColumns;
  }
  void clearPage(int page);
  void drawCharacter(uint8_t code);
  void scrollUp();
  void plot(int x, int y, uint8_t colour, bool picture);
  void plotLine(int x1, int y1, int x2, int y2, uint8_t colour);

  bool graphics_ = false;
  int activePage_ = 0, visualPage_ = 0;
  uint8_t background_ = 0, textColor_ = 15;
  std::array<Cursor, kPages> cursors_{};
  uint64_t version_ = 0;
  std::vector<uint8_t> pixels_;     // kPages * kWidth * kHeight colour numbers
  std::vector<uint8_t> cellChars_;  // kPages * kRows * kColumns
  std::vector<uint8_t> cellColors_;
  std::vector<uint8_t> cellPicture_;  // 1 where cellHasPicture
  std::function<void(std::string_view)> messageSink_;
};

}  // namespace platform
