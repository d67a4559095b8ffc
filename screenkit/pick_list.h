#pragma once
// The pick list: equal-width strings in a grid of rows and columns on the
// text screen, a highlight moved with the arrow keys or the left mouse
// button, scrolling by whole grid columns. Item top + k x rows + r stands in
// grid column k and row r (both from 0), at screen row row + r and column
// column + k x (width + gap), width being the length of item 1. It ends on
// any other key or click and reports how in code:
//   1-255             the character of an ordinary key (Enter 13, Escape 27)
//   minus a scan code an extended key other than the four arrows
//   1000              left button pressed outside every item cell
//   1001, 1002        right or middle button pressed anywhere
//   1003              a double click on an item (two clicks less than 8
//                     timer ticks apart; the opening counts as a click)
// The mouse wheel moves the highlight as the arrows do: a grid column a
// notch in a list of several columns, an item in a list of one. When no
// more input can come (standard input at its end) it ends as if Escape had
// been pressed.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "screenkit/toolkit.h"

namespace screenkit {

// Where and how a list is drawn: the screen cell of the first item, the
// grid, the blanks between grid columns, the attributes.
struct PickListLook {
  int16_t row = 1, column = 1;
  int16_t rows = 1, columns = 1;
  int16_t gap = 1;
  uint8_t normal = 0x70, highlight = 0x15;
};

// What a list carries in and out. selection and top are 1-based item
// numbers; top is first moved down to the form 1 + a multiple of rows. On
// return selection, top and code are written, and row and column (the
// clicked cell) for codes 1000 to 1002.
struct PickListState {
  int16_t selection = 1, top = 1;
  int16_t code = 0;
  int16_t row = 0, column = 0;
};

// items[0] is item 1; count items are listed (at most items.size()).
// shown, when given, hears the selection each time the list is drawn.
void pickList(Toolkit& kit, std::span<const std::string> items, int16_t count, const PickListLook& look,
              PickListState& state, const std::function<void(int16_t selection)>& shown = {});

}  // namespace screenkit
