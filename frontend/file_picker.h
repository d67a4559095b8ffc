#pragma once
// The file and colour-table picker: a dialog over the main screen with a
// file specification field, a three-column list of the matching files of
// the listing directory, and a list of its subdirectories, the parent entry
// and the drives. Tab and the mouse move between the three areas; Enter or
// a double click chooses; Escape or <Cancel> leaves.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/front_end.h"

namespace frontend {

// Lets the user choose a file. On a choice the target becomes the drive
// letter, ":", the listing path, a backslash and the chosen 12-character
// item, blanks included. The title "Select Color Table" admits only files of
// exactly 2048 bytes: another one shows "Invalid ColorTable" and leaves the
// target "" (also if the dialog is then cancelled). A cancel leaves the
// target as it was otherwise. The blank item of an empty listing is no
// choice: Enter on it stays in the list.
void pickFile(FrontEnd& frontEnd, std::string& target, std::string_view title);

// The three areas of the picker that the user works in.
enum class PickerArea { kFiles, kDirectories, kFileSpec };

// What a mouse click at (row, column) does while the user works in an area
// of the picker: go to an area (the same one: stay), page the area's list
// one column back (a click on the rows above it) or on (on its bottom
// border), or cancel the dialog (<Cancel>).
struct PickerClick {
  enum Action { kGoTo, kPageBack, kPageOn, kCancel } action = kGoTo;
  PickerArea area = PickerArea::kFiles;
  friend bool operator==(const PickerClick&, const PickerClick&) = default;
};
PickerClick pickerClick(PickerArea from, int16_t row, int16_t column);

// Where Home, End, PgUp and PgDn (their scan codes as the pick list ends
// with them, negative) move the selection and the top of a list of count
// items in a grid of rows x columns: the first item, the last one with its
// page, a page back, a page on; the top keeps the pick list's form
// (1 + a multiple of rows) and the selection stays in sight. None for any
// other code.
struct ListPosition {
  int16_t selection = 1, top = 1;
  friend bool operator==(const ListPosition&, const ListPosition&) = default;
};
std::optional<ListPosition> pagedPosition(int16_t code, ListPosition at, int16_t count, int16_t rows, int16_t columns);
// The top moved (a grid column at a time) so that the selection is in sight.
ListPosition inSight(ListPosition at, int16_t rows, int16_t columns);

// Type-ahead: the item that the typed letters begin (any case), the
// selection when none does. Items are blank-padded names.
int16_t typedItem(const std::vector<std::string>& items, std::string_view typed, int16_t selection);

// A file specification typed into the field, checked and shortened: the blanks
// outside quotes removed; invalid ("") without a point, with more than 8
// characters before its first point, or with any of / , ] [ : \ + = ( ) ! #
// % ^ < > or a double quote, or a control character; an extension cut to 3
// characters, and one that holds "*" made a lone "*".
std::string checkedFileSpec(std::string_view typed);

}  // namespace frontend
