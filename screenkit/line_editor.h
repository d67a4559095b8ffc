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

// Where and how a field is edited: its first cell, the attribute of the
// field outside and during the edit, and what typing takes.
struct FieldLook {
  int16_t row = 1, column = 1;
  uint8_t normal = 0x70, edit = 0x71;
  bool digitsOnly = false;  // only - + . E e and 0-9 are taken
  bool upperCase = false;   // a-z are typed as A-Z
};

// What an edit carries in and out.
struct FieldEdit {
  // In (editField): the start mode; out: how the edit ended.
  int16_t code = kNewEdit;
  // Out: the cells up to the last non-blank one.
  int16_t length = 0;
  // In: the column the cursor starts at (editFieldWithMouse, and editField
  // with kResumeEditAtColumn; held inside the field; 0 is the first cell).
  // Out (editFieldWithMouse): the cursor's column when the edit ended.
  int16_t cursorColumn = 0;
  // Out: the clicked cell, for codes 1000 to 1002.
  int16_t row = 0, column = 0;
};

// Edits text in the field. kResumeEdit shows the previous field again with
// the cursor where it was, kResumeEditAtColumn with the cursor at
// cursorColumn; without an earlier edit both start a new one, as does any
// other code. On return text holds the field's characters. An empty text
// returns at once, changing nothing.
void editField(Toolkit& kit, std::string& text, const FieldLook& look, FieldEdit& edit);

// The same, always a new edit, and with the mouse: a left click inside the
// field moves the cursor there; any other click ends the edit with 1000,
// 1001 or 1002 and the clicked cell in row and column.
void editFieldWithMouse(Toolkit& kit, std::string& text, const FieldLook& look, FieldEdit& edit);

}  // namespace screenkit
