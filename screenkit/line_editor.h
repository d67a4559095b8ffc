#pragma once
// The line editor: a one-line field edited in place on the text screen. The
// field is as wide as the text handed in; the editor works on the screen
// cells and copies them back into the text when it ends. It ends on the keys
// a dialog wants to see and reports which in code:
//   8                 Backspace in the first cell
//   1-31 (not 8)      that control character (Enter 13, Escape 27, Tab 9);
//                     the substitute of a character that code page 437
//                     lacks (platform::kSubstitute) is typed as a character
//   32-255            that character, typed into the last cell
//   -75, -77          Left in the first cell, Right in the last cell
//   minus a scan code any other extended key the editor does not handle
//   1000, 1001, 1002  editFieldWithMouse: a left, right or middle click
//                     that the editor does not handle itself
// When no more input can come (standard input at its end) the edit ends as
// if Escape had been pressed.
#include <cstdint>
#include <string>

#include "screenkit/toolkit.h"

namespace screenkit {

// Start modes of editField (the code handed in).
constexpr int16_t kNewEdit = 0, kResumeEdit = 1, kResumeEditAtColumn = 2;

// Edits text at (row, column). code in: kResumeEdit shows the previous field
// again with the cursor where it was, kResumeEditAtColumn with the cursor at
// the given column (held inside that field); without an earlier edit both
// start a new one, as does any other value. digitMode 1 takes only
// - + . E e and 0-9; upperCase 1 turns a-z into A-Z. On return: text holds
// the field's characters, length the cells up to the last non-blank one,
// code how the edit ended. An empty text returns at once, changing nothing.
void editField(Toolkit& kit, std::string& text, int16_t& length, int16_t& code, int16_t digitMode, int16_t upperCase,
               uint8_t normalAttribute, uint8_t editAttribute, int16_t row, int16_t column);

// The same, always a new edit, with the cursor starting at cursorColumn
// (held inside the field), and with the mouse: a left click inside the
// field moves the cursor there; any other click ends the edit with 1000,
// 1001 or 1002 and the clicked cell in row and column. On return
// cursorColumn is the cursor's column.
void editFieldWithMouse(Toolkit& kit, std::string& text, int16_t& length, int16_t& code, int16_t digitMode,
                        int16_t upperCase, uint8_t normalAttribute, uint8_t editAttribute, int16_t& row,
                        int16_t& column, int16_t& cursorColumn);

}  // namespace screenkit
