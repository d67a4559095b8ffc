#pragma once
// Korvo's display: the EGA/VGA 640 x 350 16-colour graphics mode with
// 8 x 14 text cells (80 x 25) and two pages, as BASIC drew on it.
//
// The canvas is the truth: pixels per page, plus the text printed into each
// cell (so the terminal view can show characters). Views read it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Canvas {
 public:
  static constexpr int kWidth = 640, kHeight = 350;
  static constexpr int kRows = 25, kColumns = 80, kCellWidth = 8, kCellHeight = 14;
  static constexpr int kPages = 2;

  Canvas();

  // Switch to the graphics mode: both pages cleared to the background colour,
  // active and visual page 0, cursor at (1, 1), text colour 15.
  void setGraphicsMode(uint8_t background);
  // Back to 80 x 25 text mode: the graphics screen is gone.
  void setTextMode();
  bool inGraphicsMode() const { return graphics_; }

  void setActivePage(int page);
  void setVisualPage(int page);
  int activePage() const { return activePage_; }
  int visualPage() const { return visualPage_; }

  // CLS: the active page to the background colour, cursor to (1, 1).
  void clear();
  void setTextColor(uint8_t colour) { textColor_ = colour; }
  uint8_t background() const { return background_; }

  // Text cursor, 1-based.
  void locate(int row, int column);
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  // Draws the characters at the cursor in the text colour (each cell's
  // background becomes the background colour) and moves the cursor on;
  // past column 80 it wraps to the next row.
  void print(std::string_view text);
  // The cursor to column 1 of the next row; below row 25 the page scrolls up
  // by one text row.
  void newline();
  // print + newline, and the line also goes to the message sink: refusals,
  // errors, help, tag report and copies messages, which the plain view
  // writes as lines when standard output is not a terminal.
  void printMessage(std::string_view text);
  void setMessageSink(std::function<void(std::string_view)> sink) { messageSink_ = std::move(sink); }

  // LINE (x1, y1)-(x2, y2), colour; box outline and filled box.
  void line(int x1, int y1, int x2, int y2, uint8_t colour);
  void box(int x1, int y1, int x2, int y2, uint8_t colour);
  void fillBox(int x1, int y1, int x2, int y2, uint8_t colour);
  void setPixel(int x, int y, uint8_t colour);

  // Reading it back (for views and tests).
  uint8_t pixel(int page, int x, int y) const;
  // Character printed in a cell (0 when none since the last clear) and its colour.
  uint8_t cellCharacter(int page, int row, int column) const;
  uint8_t cellColor(int page, int row, int column) const;
  // The 80 characters of a row, blanks where nothing was printed.
  std::string rowText(int page, int row) const;
  // Grows by one with every change; views redraw when it moved.
  uint64_t version() const { return version_; }

  // The visual page as a PNG picture; false when the file cannot be written.
  bool writePng(const std::string& path) const;

 private:
  // ... left to the implementation
  bool graphics_ = false;
  int activePage_ = 0, visualPage_ = 0;
  uint8_t background_ = 0, textColor_ = 15;
  int cursorRow_ = 1, cursorColumn_ = 1;
  uint64_t version_ = 0;
  std::vector<uint8_t> pixels_;      // kPages * kWidth * kHeight colour numbers
  std::vector<uint8_t> cellChars_;   // kPages * kRows * kColumns
  std::vector<uint8_t> cellColors_;
  std::function<void(std::string_view)> messageSink_;
};

}  // namespace platform
