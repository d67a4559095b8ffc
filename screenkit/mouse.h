#pragma once
// The mouse driver (INT 33h) as the toolkit uses it. While mouseReset has
// found no mouse, every routine does nothing and reports zeros.
#include <cstdint>

#include "screenkit/toolkit.h"

namespace screenkit {

// -1 when a driver answers the reset, 0 without one (the interrupt vector
// empty, or no answer); the low byte becomes the mouse-present flag.
int16_t mouseReset(Toolkit& kit);
void mouseShow(Toolkit& kit);
void mouseHide(Toolkit& kit);

struct MouseReading {
  int16_t x = 0, y = 0;  // driver coordinates
  int16_t buttons = 0;   // 1 left, 2 right, 4 middle
  int16_t wheel = 0;     // wheel notches since the last reading: down +, up -
};
MouseReading mouseState(Toolkit& kit);
void mouseMoveTo(Toolkit& kit, int16_t x, int16_t y);

// Driver units per text column and per text row, for turning a mouse
// position into a cell.
struct MouseCellSize {
  int16_t perColumn = 8, perRow = 8;
};
MouseCellSize mouseCellSize(Toolkit& kit);

// The cell (1-based row and column) under a mouse position.
struct MouseCell {
  int16_t row = 1, column = 1;
};
MouseCell mouseCell(const MouseReading& reading, const MouseCellSize& size);

}  // namespace screenkit
