#include "screenkit/line_editor.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/dos/dos_path.h"
#include "platform/pc/keyboard.h"
#include "screenkit/mouse.h"
#include "screenkit/video.h"

namespace screenkit {
namespace {

using platform::key::kBackspace, platform::key::kEscape;
constexpr std::string_view kDigitModeCharacters = "-+.Ee0123456789";

uint8_t upperCased(uint8_t c, bool upperCase) {
  return upperCase ? static_cast<uint8_t>(platform::upperCaseLetter(static_cast<char>(c))) : c;
}

// One input event of the editor's wait: a key, a mouse button, or the end
// of all input.
struct Input {
  std::optional<platform::Keystroke> key;
  MouseReading mouse;
  bool ended = false;
};

// The field as a view: its state is the field's screen cells and the
// cursor (kept in the toolkit's field memory, so that an edit can be
// resumed), drawn by writing the cells; a key handler and a mouse handler
// change it, and answer with the code that ends the edit or with nothing.
class Edit {
 public:
  Edit(Toolkit& kit, bool upperCase, bool digitMode, bool withMouse)
      : kit_(kit), upperCase_(upperCase), digitMode_(digitMode), withMouse_(withMouse && kit.mousePresent) {}

  // Steps shared by new and resumed edits: the video state and the cursor
  // shape to put back at the end, which also tells the insert mode.
  void prepare() {
    detectVideo(kit_);
    const auto shape = kit_.video.cursor(activePage(kit_));
    savedStart_ = shape.startLine;
    savedEnd_ = shape.endLine;
    insert_ = shape.endLine - shape.startLine >= 4;
  }

  void startNew(const std::string& text, uint8_t normalAttribute, uint8_t editAttribute, int16_t row, int16_t column,
                int cursor) {
    FieldMemory& f = kit_.lastField;
    f.row = row;
    f.column = column;
    f.handedText = text;
    f.normalAttribute = normalAttribute;
    f.editAttribute = editAttribute;
    f.pageStart = activePageStart(kit_);
    f.cursor = std::clamp(cursor, 0, width() - 1);
    showHandedText();
  }

  // The previous field again in its edit attribute, its characters as they stand.
  void resume(std::optional<int16_t> cursorColumn) {
    FieldMemory& f = kit_.lastField;
    if (cursorColumn) f.cursor = std::clamp(*cursorColumn - f.column, 0, width() - 1);
    for (int i = 0; i < width(); ++i) setAttribute(i, f.editAttribute);
  }

  // The edit's wait: the cursor shown where it is, then one input event
  // after another to the key and mouse handlers until one ends the edit;
  // returns the exit code.
  int16_t run(int16_t& clickRow, int16_t& clickColumn) {
    setShape();
    for (;;) {
      placeCursor();
      const Input input = next();
      if (input.ended) return kEscape;
      const auto code = input.key ? onKey(*input.key) : onMouse(input.mouse, clickRow, clickColumn);
      if (code) return *code;
    }
  }

  // Ends the edit whatever the cause: the results, the field back in its
  // normal attribute, the cursor shape put back.
  void finish(std::string& text, int16_t& length, int16_t& code, int16_t exitCode) {
    code = exitCode;
    std::string cells(static_cast<size_t>(width()), ' ');
    int lastNonBlank = -1;
    for (int i = 0; i < width(); ++i) {
      cells[static_cast<size_t>(i)] = static_cast<char>(character(i));
      if (character(i) != ' ') lastNonBlank = i;
    }
    length = static_cast<int16_t>(std::min(lastNonBlank + 1, static_cast<int>(INT16_MAX)));
    text = cells;
    for (int i = 0; i < width(); ++i) setAttribute(i, kit_.lastField.normalAttribute);
    kit_.video.setCursorShape(savedStart_, savedEnd_);
    kit_.lastField.valid = true;
  }

  int16_t cursorColumn() const { return static_cast<int16_t>(kit_.lastField.column + kit_.lastField.cursor); }

 private:
  int width() const { return static_cast<int>(kit_.lastField.handedText.size()); }
  uint16_t offset(int i) const {
    const FieldMemory& f = kit_.lastField;
    return cellOffset(kit_, f.pageStart, f.row, static_cast<int16_t>(f.column + i));
  }
  uint8_t character(int i) const { return readVideoByte(kit_, offset(i)); }
  void setCharacter(int i, uint8_t c) { writeVideoByte(kit_, offset(i), c); }
  void setAttribute(int i, uint8_t attribute) {
    if (attribute != kKeepAttribute) writeVideoByte(kit_, static_cast<uint16_t>(offset(i) + 1), attribute);
  }
  void setCell(int i, uint8_t c) {
    setCharacter(i, c);
    setAttribute(i, kit_.lastField.editAttribute);
  }

  void showHandedText() {
    const std::string& handed = kit_.lastField.handedText;
    for (int i = 0; i < width(); ++i)
      setCell(i, upperCased(static_cast<uint8_t>(handed[static_cast<size_t>(i)]), upperCase_));
  }

  // INT 10h 01h: a low cursor for overwriting, a tall one for inserting, in
  // the scan lines of the adapter's cells.
  void setShape() {
    const auto adapter = kit_.videoState.adapter;
    const bool mono = adapter == VideoAdapter::kMonochrome || adapter == VideoAdapter::kHercules;
    if (insert_) {
      kit_.video.setCursorShape(mono ? 6 : 3, mono ? 13 : 7);
    } else {
      kit_.video.setCursorShape(mono ? 12 : 6, mono ? 13 : 7);
    }
  }

  // INT 10h 02h on the active page, at the cursor's cell.
  void placeCursor() {
    const FieldMemory& f = kit_.lastField;
    const int columns = std::max<int>(screenColumns(kit_), 1);
    const int cell = (f.row - 1) * columns + (f.column - 1) + f.cursor;
    kit_.video.setCursorPosition(activePage(kit_), static_cast<uint8_t>(cell / columns),
                                 static_cast<uint8_t>(cell % columns));
  }

  Input next() {
    Input input;
    if (!withMouse_) {
      input.key = kit_.machine.waitKey();
      input.ended = !input.key;
      return input;
    }
    // With a mouse: keys and buttons are watched together, the pointer shown.
    // Every pass first takes in what has arrived, so a button that was down
    // when the wait began is read as it is now.
    mouseShow(kit_);
    kit_.machine.console().refresh(true);
    const FieldMemory& f = kit_.lastField;
    for (;;) {
      kit_.machine.idle();
      if ((input.key = kit_.machine.keyboard().pop())) {
        mouseHide(kit_);
        return input;
      }
      input.mouse = mouseState(kit_);
      if (input.mouse.buttons != 0) {
        const MouseCell cell = mouseCell(input.mouse, mouseCellSize(kit_));
        const bool onCursor = (input.mouse.buttons & 1) && cell.row == f.row && cell.column == f.column + f.cursor;
        if (!onCursor) return input;
      }
      if (kit_.machine.console().inputAtEnd()) {
        mouseHide(kit_);
        input.ended = true;
        return input;
      }
    }
  }

  // A left click inside the field moves the cursor there and the edit goes
  // on (the wait itself passes over clicks on the cursor's own cell); any
  // other click ends it with the button's code and the clicked cell.
  std::optional<int16_t> onMouse(const MouseReading& mouse, int16_t& clickRow, int16_t& clickColumn) {
    const MouseCell cell = mouseCell(mouse, mouseCellSize(kit_));
    const FieldMemory& f = kit_.lastField;
    if ((mouse.buttons & 1) && cell.row == f.row && cell.column >= f.column && cell.column < f.column + width()) {
      mouseHide(kit_);
      kit_.lastField.cursor = cell.column - f.column;
      setShape();
      return std::nullopt;
    }
    clickRow = cell.row;
    clickColumn = cell.column;
    mouseHide(kit_);
    if (mouse.buttons & 1) return kLeftClick;
    return (mouse.buttons & 2) ? kRightClick : kMiddleClick;
  }

  // What a key does to the field; the code that ends the edit, or none.
  std::optional<int16_t> onKey(platform::Keystroke key) {
    int& cursor = kit_.lastField.cursor;
    const int last = width() - 1;
    if (key.character == kBackspace) {
      if (cursor == 0) return kBackspace;
      --cursor;
      deleteAtCursor();
    } else if (key.character >= 1 && key.character < 32 && key != platform::kSubstitute) {
      return key.character;
    } else if (key.character != 0) {
      uint8_t c = key.character;
      if (digitMode_ && kDigitModeCharacters.find(static_cast<char>(c)) == std::string_view::npos) return std::nullopt;
      c = upperCased(c, upperCase_);
      if (insert_)
        for (int i = last; i > cursor; --i) setCharacter(i, character(i - 1));
      setCharacter(cursor, c);
      if (cursor == last) return c;
      ++cursor;
    } else {
      switch (key.scan) {
        case platform::scan::kLeft:
          if (cursor == 0) return static_cast<int16_t>(-platform::scan::kLeft);
          --cursor;
          break;
        case platform::scan::kRight:
          if (cursor == last) return static_cast<int16_t>(-platform::scan::kRight);
          ++cursor;
          break;
        case platform::scan::kDel: deleteAtCursor(); break;
        case platform::scan::kHome: cursor = 0; break;
        case platform::scan::kEnd: {
          int end = 0;
          for (int i = 0; i <= last; ++i)
            if (character(i) != ' ') end = std::min(i + 1, last);
          cursor = end;
          break;
        }
        case platform::scan::kAltC:
          for (int i = 0; i <= last; ++i) setCell(i, ' ');
          cursor = 0;
          break;
        case platform::scan::kAltR: showHandedText(); break;
        case platform::scan::kIns:
          insert_ = !insert_;
          setShape();
          break;
        default: return static_cast<int16_t>(-key.scan);
      }
    }
    return std::nullopt;
  }

  // The cells right of the cursor one to the left, the last one a blank.
  void deleteAtCursor() {
    const int last = width() - 1;
    for (int i = kit_.lastField.cursor; i < last; ++i) setCharacter(i, character(i + 1));
    setCharacter(last, ' ');
  }

  Toolkit& kit_;
  bool upperCase_, digitMode_, withMouse_;
  bool insert_ = false;
  uint8_t savedStart_ = 0, savedEnd_ = 0;
};

}  // namespace

void editField(Toolkit& kit, std::string& text, const FieldLook& look, FieldEdit& field) {
  if (text.empty()) return;
  Edit edit(kit, look.upperCase, look.digitsOnly, false);
  edit.prepare();
  const bool canResume = kit.lastField.valid;
  if (canResume && field.code == kResumeEdit) {
    edit.resume(std::nullopt);
  } else if (canResume && field.code == kResumeEditAtColumn) {
    edit.resume(field.cursorColumn);
  } else {
    edit.startNew(text, look.normal, look.edit, look.row, look.column, 0);
  }
  int16_t unusedRow = 0, unusedColumn = 0;
  edit.finish(text, field.length, field.code, edit.run(unusedRow, unusedColumn));
}

void editFieldWithMouse(Toolkit& kit, std::string& text, const FieldLook& look, FieldEdit& field) {
  if (text.empty()) return;
  Edit edit(kit, look.upperCase, look.digitsOnly, true);
  mouseHide(kit);
  edit.prepare();
  const int16_t start = field.cursorColumn == 0 ? look.column : field.cursorColumn;
  edit.startNew(text, look.normal, look.edit, look.row, look.column, start - look.column);
  const int16_t exitCode = edit.run(field.row, field.column);
  edit.finish(text, field.length, field.code, exitCode);
  field.cursorColumn = edit.cursorColumn();
  mouseShow(kit);
}

}  // namespace screenkit
