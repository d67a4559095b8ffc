#pragma once
// The canvas on an 80 x 25 terminal: each cell's printed text in its EGA
// colour on the background colour; cells where frame lines run as box
// characters (─ │ ┌ ┐ └ ┘ ├ ┤ ┬ ┴ ┼) in the line's colour; cells holding a
// picture (filled boxes, sloping lines, such as the ink-curve graph) as
// braille dots, 2 x 4 per cell. Colours go out as 256-colour SGR, whose
// cube colours are the same in every xterm-like terminal and in tmux.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/canvas.h"
#include "platform/pc/console.h"

namespace platform {

class CanvasTerminalView final : public TerminalView {
 public:
  // A terminal colour: an EGA colour number, or the terminal's own default.
  static constexpr uint8_t kTerminalDefault = 0xFF;
  struct Cell {
    std::string glyph = " ";  // UTF-8 of one character cell
    uint8_t foreground = kTerminalDefault, background = kTerminalDefault;
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  // Takes the canvas's message sink (for takePlainLines) until it goes.
  explicit CanvasTerminalView(Canvas& canvas);
  ~CanvasTerminalView() override;
  CanvasTerminalView(const CanvasTerminalView&) = delete;
  CanvasTerminalView& operator=(const CanvasTerminalView&) = delete;

  // Redraws the cells that differ from what the last update drew (all of
  // them when full is set); nothing at all when none changed. In graphics
  // mode the terminal cursor is hidden; text mode shows an empty screen
  // with the cursor at the top left.
  std::string update(bool full) override;
  // The lines given to printMessage since the last call, as UTF-8.
  std::vector<std::string> takePlainLines() override;

  // The 80 x 25 cells, row by row, that the view shows for the canvas now.
  std::vector<Cell> cells() const;
  // The xterm 256-colour index an EGA colour is shown in.
  static int terminalColorIndex(uint8_t egaColor);

 private:
  Cell composeCell(int row, int column) const;
  Cell frameCell(int row, int column) const;
  Cell pictureCell(int row, int column) const;

  Canvas& canvas_;
  std::vector<Cell> shown_;  // what the terminal holds; empty before the first update
  uint64_t shownVersion_ = 0;
  std::vector<std::string> plainLines_;
};

}  // namespace platform
