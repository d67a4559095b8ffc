/*
 * Runs the line editor on a test screen with scripted keys and mouse events, and checks the text,
 * length and exit code it hands back as well as the cells, attributes and cursor it leaves behind.
 * Input is queued first; the edit then takes events until one ends it or the script runs out,
 * which counts as Escape. Small helpers wrap the two edit functions so that a case reads as keys
 * and an expected result. Edits made on the same screen share the toolkit's field memory and any
 * unread keys, which the resume test relies on and the table tests avoid by making a new screen
 * for each case.
 */
#include "screenkit/line_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/keyboard.h"
#include "screenkit/mouse.h"
#include "screenkit/test_machine.h"

namespace screenkit {
namespace {

using testing::TestScreen;
namespace scan = platform::scan;

// Counted from 1, as the editor takes them; the video cursor counts from 0, so the field's first
// cell is row 8, column 18 there.
constexpr int16_t kRow = 9, kColumn = 19;
constexpr uint8_t kNormal = 0x70, kEdit = 0x71;

// A key of a script: a character, or an extended key by its scan code.
struct Key {
  // One of the two is normally 0. A case that needs both, such as Ctrl+Z against the bare
  // substitute character, writes the pair out, because the editor tells those two apart by the
  // scan code.
  uint8_t character = 0, scan = 0;
};
Key ch(char c) { return {static_cast<uint8_t>(c), 0}; }
Key ext(uint8_t scanCode) { return {0, scanCode}; }
std::vector<Key> typed(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(ch(c));
  return keys;
}
// Joins typed text and special keys into one script; the left side is taken by value, so the
// caller's vector is not changed.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// editField with the length and the code in variables of their own, as a
// dialog keeps them; cursorColumn is where a resumed edit puts the cursor.
void editWithCells(Toolkit& kit, std::string& text, int16_t& length, int16_t& code, const FieldLook& look,
                   int16_t cursorColumn) {
  FieldEdit field;
  // The code travels both ways: it goes in as the start mode and comes back as the way the edit
  // ended.
  field.code = code;
  // Handed in although the editor does not read it, so that a call that returns at once can be
  // seen to leave the old length alone.
  field.length = length;
  field.cursorColumn = cursorColumn;
  editField(kit, text, look, field);
  length = field.length;
  code = field.code;
}

// Nothing is typed yet: the keys wait in the script until an edit asks for them, and those behind
// the ending key stay there for the next edit on the same screen.
void queue(TestScreen& s, const std::vector<Key>& keys) {
  for (const Key& k : keys) s.console.script.key(k.character, k.scan);
}

struct Edited {
  std::string text;
  // An edit reports a length of 0 or more, so a -1 that is still there means no edit took place.
  int16_t length = -1, code = -1;
};

// Queues the keys and runs one edit at the fixed position. The start mode is placed in the code,
// where the exit code then replaces it; digit mode and capitals are switched on by 1.
Edited edit(TestScreen& s, std::string text, const std::vector<Key>& keys, int16_t startMode = kNewEdit,
            int16_t digitMode = 0, int16_t upperCase = 0) {
  queue(s, keys);
  Edited e{std::move(text), -1, startMode};
  editWithCells(s.kit, e.text, e.length, e.code, {kRow, kColumn, kNormal, kEdit, digitMode == 1, upperCase == 1},
                kColumn);
  return e;
}

const Key kEnter = ch('\r');

TEST(EditField, KeysOfTheKeyLoop) {
  // Thirteen cells wide: of the fourteen letters A to N typed into it, M fills the last cell and
  // ends the edit, and N is never read.
  const std::string blanks(13, ' ');
  struct Case {
    const char* what;
    std::string text;
    std::vector<Key> keys;
    std::string result;
    // The length runs to the last non-blank cell, wherever the cursor is: HELLO in thirteen cells
    // gives 5 with the cursor still in the first. The code is the ending character, or minus the
    // scan code of an extended key, as in -75 for Left.
    int16_t length, code;
  };
  // clang-format off
  const Case cases[] = {
      {"typing and Enter", blanks, typed("20x30") + std::vector{kEnter}, "20x30        ", 5, 13},
      {"the last cell ends the edit", blanks, typed("ABCDEFGHIJKLMN"), "ABCDEFGHIJKLM", 13, 'M'},
      {"Backspace in the first cell", "HELLO        ", {ch(8)}, "HELLO        ", 5, 8},
      {"Backspace deletes left", "HELLO        ", {ext(scan::kEnd), ch(8), ch(8), kEnter}, "HEL          ", 3, 13},
      {"Backspace pulls the rest", "ABCDE", {ext(scan::kRight), ext(scan::kRight), ch(8), kEnter}, "ACDE ", 4, 13},
      {"Del", "ABCDE", {ext(scan::kHome), ext(scan::kDel), kEnter}, "BCDE ", 4, 13},
      {"Del in the last cell", "ABCDE", {ext(scan::kEnd), ext(scan::kDel), kEnter}, "ABCD ", 4, 13},
      {"End goes after the last non-blank", "AB   ", {ext(scan::kEnd), ch('C'), kEnter}, "ABC  ", 3, 13},
      {"End of a full field is the last cell", "ABCDE", {ext(scan::kEnd), ch('Z')}, "ABCDZ", 5, 'Z'},
      {"End of a blank field is the first cell", "     ", {ext(scan::kEnd), ch('Q'), kEnter}, "Q    ", 1, 13},
      {"Home", "ABCDE", {ext(scan::kEnd), ext(scan::kHome), ch('z'), kEnter}, "zBCDE", 5, 13},
      {"Left in the first cell", "ABC", {ext(scan::kLeft)}, "ABC", 3, -75},
      {"Left moves", "ABC", {ext(scan::kRight), ext(scan::kLeft), ext(scan::kLeft)}, "ABC", 3, -75},
      {"Right in the last cell", "ABC", {ext(scan::kRight), ext(scan::kRight), ext(scan::kRight)}, "ABC", 3, -77},
      {"Up", "ABC", {ext(scan::kUp)}, "ABC", 3, -72},
      {"Down", "ABC", {ext(scan::kDown)}, "ABC", 3, -80},
      {"F1", "ABC", {ext(scan::kF1)}, "ABC", 3, -59},
      {"PgDn", "ABC", {ext(scan::kPgDn)}, "ABC", 3, -81},
      {"Escape", "ABC", {ch('x'), ch(27)}, "xBC", 3, 27},
      {"Tab", "ABC", {ch(9)}, "ABC", 3, 9},
      {"Ctrl+A", "ABC", {ch(1)}, "ABC", 3, 1},
      {"Ctrl+Z ends like any control key", "ABC", {{0x1A, 0x2C}}, "ABC", 3, 0x1A},
      {"the substitute of a character code page 437 lacks is typed", "ABC", {{0x1A, 0}, kEnter}, "\x1A" "BC", 3, 13},
      {"Alt+C then Enter", "HELLO WORLD  ", {ext(scan::kAltC), kEnter}, blanks, 0, 13},
      {"Alt+C puts the cursor first", "HELLO", {ext(scan::kEnd), ext(scan::kAltC), ch('J'), kEnter}, "J    ", 1, 13},
      {"Alt+R after typing", "20x30        ", typed("55x77") + std::vector{ext(scan::kAltR), kEnter},
       "20x30        ", 5, 13},
      {"Alt+R leaves the cursor", "ABCDE", {ch('x'), ch('y'), ext(scan::kAltR), ch('z'), kEnter}, "ABzDE", 5, 13},
      {"overwrite by default", "ABCDE", {ch('x'), kEnter}, "xBCDE", 5, 13},
      {"Ins switches to insert", "ABCDE", {ext(scan::kIns), ch('x'), kEnter}, "xABCD", 5, 13},
      {"insert pushes the last character out", "ABCDEFGHIJKLM", {ext(scan::kIns), ch('1'), ch('2'), kEnter},
       "12ABCDEFGHIJK", 13, 13},
      {"insert into the last cell ends", "ABC", {ext(scan::kIns), ext(scan::kEnd), ch('x')}, "ABx", 3, 'x'},
      {"input ends: as Escape", "ABC", {ch('x')}, "xBC", 3, 27},
  };
  // clang-format on
  for (const auto& c : cases) {
    // A new screen for each case, so that unread keys, field memory and the cursor shape, from
    // which the insert mode is taken, do not carry over.
    TestScreen s;
    const Edited e = edit(s, c.text, c.keys);
    EXPECT_EQ(e.text, c.result) << c.what;
    EXPECT_EQ(e.length, c.length) << c.what;
    EXPECT_EQ(e.code, c.code) << c.what;
    // The result is read from the cells, and ending the edit changes their attributes but not
    // their characters, so screen and text must agree.
    EXPECT_EQ(s.text(kRow, kColumn, static_cast<int>(c.result.size())), c.result) << c.what;
  }
}

TEST(EditField, DigitModeAndUpperCase) {
  {
    TestScreen s;
    // The letters a, x and X are dropped without moving the cursor, so the nine accepted
    // characters stand side by side and the length is 9.
    const Edited e = edit(s, std::string(13, ' '), typed("1a2E3e-+.xX9") + std::vector{kEnter}, kNewEdit, 1);
    EXPECT_EQ(e.text, "12E3e-+.9    ");
    EXPECT_EQ(e.length, 9);
  }
  {
    TestScreen s;  // digit mode ignores a letter even in the last cell
    // After the 1 the cursor is in the last of two cells. The q is refused before it is stored, so
    // it cannot end the edit there and the code comes from Enter.
    const Edited e = edit(s, "  ", typed("1q") + std::vector{kEnter}, kNewEdit, 1);
    EXPECT_EQ(e.text, "1 ");
    EXPECT_EQ(e.code, 13);
  }
  {
    TestScreen s;
    std::string seen;
    // Overwritten at each wait for a key, so what remains after the edit is the screen as it stood
    // before Enter, with Alt+R already done.
    s.console.onPump = [&] { seen = s.text(kRow, kColumn, 5); };
    const Edited e = edit(s, "abc  ", typed("xy") + std::vector{ext(scan::kAltR), kEnter}, kNewEdit, 0, 1);
    EXPECT_EQ(seen, "ABC  ");  // shown in capitals while edited, after Alt+R too
    EXPECT_EQ(e.text, "ABC  ");
    const Edited typedIn = edit(s, "     ", typed("a1b") + std::vector{kEnter}, kNewEdit, 0, 1);
    EXPECT_EQ(typedIn.text, "A1B  ");
    // In a field of one cell the first character is also the last, and the code is the character
    // as stored, not as keyed.
    const Edited last = edit(s, " ", typed("q"), kNewEdit, 0, 1);
    EXPECT_EQ(last.code, 'Q');
  }
}

TEST(EditField, AttributesCursorAndCursorShapes) {
  struct Case {
    std::string_view adapter;
    uint8_t startShapeStart, startShapeEnd;
    uint8_t overwriteStart, overwriteEnd, insertStart, insertEnd;
    // The editor starts in insert mode when the cursor's end line is at least 4 below its start
    // line: 2 to 7 and 0 to 13 insert, 6 to 7 and 11 to 12 overwrite.
    bool startsInInsert;
  };
  // clang-format off
  const Case cases[] = {
      {"vga", 6, 7, 6, 7, 3, 7, false},   {"vga", 2, 7, 6, 7, 3, 7, true},   {"cga", 6, 7, 6, 7, 3, 7, false},
      {"mono", 11, 12, 12, 13, 6, 13, false}, {"hercules", 0, 13, 12, 13, 6, 13, true},
      {"ega-mono", 11, 12, 6, 7, 3, 7, false},  // only codes 1 and 2 take the monochrome lines
  };
  // clang-format on
  for (const auto& c : cases) {
    TestScreen s(c.adapter);
    // Has to come before the edit, which reads this shape both to choose its mode and to know what
    // to put back.
    s.video.setCursorShape(c.startShapeStart, c.startShapeEnd);
    struct Sample {
      uint8_t start, end, row, column, attribute;
    };
    std::vector<Sample> samples;
    // Sampled at each wait, before the key is handled: sample 0 is the start, 1 follows x, 2
    // follows Ins and 3 follows y.
    s.console.onPump = [&] {
      const auto cursor = s.video.cursor(0);
      samples.push_back({cursor.startLine, cursor.endLine, cursor.row, cursor.column, s.attribute(kRow, kColumn + 2)});
    };
    const Edited e = edit(s, "ABCDE", {ch('x'), ext(scan::kIns), ch('y'), kEnter});
    // Stops the test here if the count is off, because the checks below index into the samples.
    ASSERT_EQ(samples.size(), 4u) << c.adapter;
    const bool insertFirst = c.startsInInsert;
    auto expectShape = [&](const Sample& sample, bool insert, const char* when) {
      EXPECT_EQ(sample.start, insert ? c.insertStart : c.overwriteStart) << c.adapter << " " << when;
      EXPECT_EQ(sample.end, insert ? c.insertEnd : c.overwriteEnd) << c.adapter << " " << when;
    };
    expectShape(samples[0], insertFirst, "at the start");
    // Ins turns the mode around, so a case that began inserting must now show the overwrite shape
    // and the other way round.
    expectShape(samples[2], !insertFirst, "after Ins");
    EXPECT_EQ(samples[0].row, kRow - 1);
    EXPECT_EQ(samples[0].column, kColumn - 1);
    EXPECT_EQ(samples[1].column, kColumn);  // one cell on after a character
    EXPECT_EQ(samples[0].attribute, kEdit);
    // Both start modes give the same text. Overwriting first: x makes xBCDE, then y is inserted
    // for xyBCD. Inserting first: x makes xABCD, then y overwrites the A for xyBCD.
    EXPECT_EQ(e.text, "xyBCD") << c.adapter;
    EXPECT_EQ(s.attribute(kRow, kColumn + 2), kNormal);
    // The field covers columns 19 to 23, so this is column 24, which must keep the screen's own
    // attribute.
    EXPECT_EQ(s.attribute(kRow, kColumn + 5), 0x07);  // beyond the field
    // The shape from before the edit has to return, even though Ins changed the mode on the way.
    const auto restored = s.video.cursor(0);
    EXPECT_EQ(restored.startLine, c.startShapeStart) << c.adapter;
    EXPECT_EQ(restored.endLine, c.startShapeEnd) << c.adapter;
  }
}

TEST(EditField, EmptyTextReturnsAtOnce) {
  TestScreen s;
  s.keys("x");
  std::string text;
  // Marks that must still be there afterwards, showing that neither variable was written.
  int16_t length = 33, code = 44;
  editWithCells(s.kit, text, length, code, {kRow, kColumn, kNormal, kEdit, false, false}, kColumn);
  EXPECT_EQ(length, 33);
  EXPECT_EQ(code, 44);
  EXPECT_EQ(s.attribute(kRow, kColumn), 0x07);
  // The unread key may be in the keyboard buffer or still in the script, so the two are added up;
  // a sum of 1 means the call took no key.
  EXPECT_EQ(s.machine.keyboard().count() + static_cast<int>(s.console.script.events.size()), 1);
}

TEST(EditField, WorksOnTheActivePage) {
  TestScreen s;
  // Set before the edit, since a new edit notes the start of the active page and works out its
  // cell addresses from it.
  s.video.setActivePage(2);
  const Edited e = edit(s, "ABC", {ch('x'), kEnter});
  EXPECT_EQ(e.text, "xBC");
  EXPECT_EQ(s.text(kRow, kColumn, 3, 2), "xBC");
  EXPECT_EQ(s.text(kRow, kColumn, 3, 0), "   ");
  // Page 2 has its own cursor, counted from 0: the field starts at 18 and the x moved it on to 19.
  EXPECT_EQ(s.video.cursor(2).column, kColumn);
}

TEST(EditField, ResumesThePreviousField) {
  TestScreen s;
  // Two steps right leave the cursor in the third cell and Tab ends the edit. Ending it is what
  // marks the field memory as valid for a resume.
  Edited first = edit(s, "HELLO", {ext(scan::kRight), ext(scan::kRight), ch(9)});
  ASSERT_EQ(first.code, 9);
  EXPECT_EQ(s.attribute(kRow, kColumn), kNormal);

  // Mode 1: the cursor where it was; the arguments' position is not used.
  queue(s, {ch('x'), kEnter});
  // The text handed to a resume has to be non-empty, or the call returns at once, but its content
  // and width do not count: the remembered field is five cells wide and its characters replace
  // this one.
  std::string text = "?";
  int16_t length = 0, code = kResumeEdit;
  std::vector<uint8_t> attributes;
  s.console.onPump = [&] { attributes.push_back(s.attribute(kRow, kColumn)); };
  editWithCells(s.kit, text, length, code, {3, 3, 0x1F, 0x4F, false, false}, 3);
  EXPECT_EQ(text, "HExLO");
  EXPECT_EQ(code, 13);
  ASSERT_FALSE(attributes.empty());
  EXPECT_EQ(attributes[0], kEdit);  // the previous field's own attributes
  EXPECT_EQ(s.attribute(kRow, kColumn), kNormal);
  EXPECT_EQ(s.attribute(3, 3), 0x07);
  s.console.onPump = nullptr;

  // Mode 2: the cursor to the given column, held inside the field.
  struct Case {
    int16_t column;
    std::string result;
  };
  // Each case edits what the one before left, beginning with HExLO. Column 20 is the second cell
  // and gives HqxLO; column 2 is 17 to the left of the field and is held at the first cell; column
  // 200 is held at the last.
  const Case cases[] = {{kColumn + 1, "HqxLO"}, {2, "qqxLO"}, {200, "qqxLq"}};
  for (const auto& c : cases) {
    queue(s, {ch('q'), kEnter});
    code = kResumeEditAtColumn;
    editWithCells(s.kit, text, length, code, {kRow, c.column, kNormal, kEdit, false, false}, c.column);
    EXPECT_EQ(text, c.result) << c.column;
  }
  EXPECT_EQ(code, 'q');  // typed into the last cell; the Enter after it is still waiting
  // The Enter left over would end the next edit before Alt+R is read. It may be in the buffer or
  // in the script, so both are emptied.
  s.machine.keyboard().clear();
  s.console.script.events.clear();
  // Alt+R in a resumed edit brings back the text the field was first handed.
  queue(s, {ext(scan::kAltR), kEnter});
  code = kResumeEdit;
  editWithCells(s.kit, text, length, code, {kRow, kColumn, kNormal, kEdit, false, false}, kColumn);
  // The handed text is stored when a new edit starts and a resume leaves it alone, so it outlives
  // the resumed edits in between.
  EXPECT_EQ(text, "HELLO");
}

TEST(EditField, AResumeWithNothingToResumeStartsANewEdit) {
  for (int16_t mode : {kResumeEdit, kResumeEditAtColumn}) {
    // Made inside the loop, because the first pass leaves a valid field behind that the second
    // would otherwise resume.
    TestScreen s;
    queue(s, {ch('x'), kEnter});
    std::string text = "ABC";
    int16_t length = 0, code = mode;
    editWithCells(s.kit, text, length, code, {kRow, kColumn, kNormal, kEdit, false, false}, kColumn);
    EXPECT_EQ(text, "xBC") << mode;
    EXPECT_EQ(s.text(kRow, kColumn, 3), "xBC") << mode;
  }
}

struct MouseEdit {
  std::string text;
  int16_t length = -1, code = -1, row = kRow, column = kColumn, cursorColumn = kColumn;
};

// Row and column go in as the field's first cell, and the editor writes them when a click ends the
// edit, so after an ending key they come back unchanged.
MouseEdit editWithMouse(TestScreen& s, std::string text, int16_t cursorColumn) {
  MouseEdit e{std::move(text)};
  e.cursorColumn = cursorColumn;
  FieldEdit field;
  field.cursorColumn = e.cursorColumn;
  field.row = e.row;
  field.column = e.column;
  editFieldWithMouse(s.kit, e.text, {kRow, kColumn, kNormal, kEdit}, field);
  e.length = field.length;
  e.code = field.code;
  e.row = field.row;
  e.column = field.column;
  e.cursorColumn = field.cursorColumn;
  return e;
}

TEST(EditFieldWithMouse, ClicksInsideMoveTheCursorOthersEndTheEdit) {
  TestScreen s("vga", true);
  mouseReset(s.kit);
  mouseShow(s.kit);
  // The press moves the cursor from the first cell to the fourth, so x replaces D and the cursor
  // goes on to the fifth. The next press is on that fifth cell and is passed over; the one at row
  // 12, column 40 lies outside and ends the edit.
  s.mouseAt(kRow, kColumn + 3, 1);  // press on the fourth cell
  s.mouseAt(kRow, kColumn + 3, 1);  // still held: nothing more
  s.mouseAt(kRow, kColumn + 3, 0);
  s.keys("x");
  s.mouseAt(kRow, kColumn + 4, 1);  // the cursor's own cell: nothing
  s.mouseAt(12, 40, 0);
  s.mouseAt(12, 40, 1);  // a click on another row
  std::vector<int> shown;
  // The mouse driver keeps a counter that is 0 while the pointer shows and drops by one with each
  // hide, so a hide without its matching show would be seen here.
  s.console.onPump = [&] { shown.push_back(s.machine.mouse().visibleCount); };
  const MouseEdit e = editWithMouse(s, "ABCDEFGH", kColumn);
  EXPECT_EQ(e.code, kLeftClick);
  EXPECT_EQ(e.text, "ABCxEFGH");
  EXPECT_EQ(e.length, 8);
  EXPECT_EQ(e.row, 12);
  EXPECT_EQ(e.column, 40);
  EXPECT_EQ(e.cursorColumn, kColumn + 4);
  EXPECT_EQ(s.attribute(kRow, kColumn), kNormal);
  for (int visible : shown) EXPECT_EQ(visible, 0);  // the pointer is shown while the editor waits
  EXPECT_EQ(s.machine.mouse().visibleCount, 0);     // and again at the end
}

TEST(EditFieldWithMouse, ButtonCodesAndTheClickedCell) {
  struct Case {
    int row, column;
    // Bits as the mouse driver reports them: 1 left, 2 right, 4 middle. With left and right down
    // together, 3, the left code is returned because its bit is tested first.
    uint16_t buttons;
    int16_t code;
  };
  // clang-format off
  const Case cases[] = {
      {kRow, kColumn + 2, 2, kRightClick},  // only the left button moves the cursor
      {kRow, kColumn + 2, 4, kMiddleClick},
      {kRow, kColumn + 5, 1, kLeftClick},  // just after the field
      {kRow, kColumn - 1, 1, kLeftClick},
      {1, 1, 3, kLeftClick},
  };
  // clang-format on
  for (const auto& c : cases) {
    TestScreen s("vga", true);
    mouseReset(s.kit);
    s.mouseAt(c.row, c.column, c.buttons);
    // The cursor starts in the second cell, so none of the clicks falls on its own cell, where a
    // left press would be passed over.
    const MouseEdit e = editWithMouse(s, "ABCDE", kColumn + 1);
    EXPECT_EQ(e.code, c.code) << c.row << "," << c.column << " " << c.buttons;
    EXPECT_EQ(e.row, c.row);
    EXPECT_EQ(e.column, c.column);
    // A click that ends the edit reports its own cell but does not move the cursor.
    EXPECT_EQ(e.cursorColumn, kColumn + 1);
  }
}

TEST(EditFieldWithMouse, APressReleasedBeforeTheWaitDoesNotEndIt) {
  // The click that led to the field is down in the mouse state; its release
  // has arrived but not yet been taken in when the edit begins.
  TestScreen s("vga", true);
  mouseReset(s.kit);
  s.mouseAt(12, 40, 1);
  // Takes in the press, so that the mouse state holds a button down as the edit begins.
  s.machine.idle();
  // Left in the script for the editor to take in before it first looks at the buttons. Were the
  // old state read instead, the edit would end at once with a left click at row 12.
  s.mouseAt(12, 40, 0);
  s.keys("x\r");
  const MouseEdit e = editWithMouse(s, "ABCDE", kColumn);
  EXPECT_EQ(e.code, 13);
  EXPECT_EQ(e.text, "xBCDE");
}

TEST(EditFieldWithMouse, CursorColumnIsHeldInsideTheFieldAndKeysWorkWithoutAMouse) {
  struct Case {
    // Turned into a cell by taking off the field's column and holding the result at 0 to 4: 21
    // gives cell 2, 1 gives -18 and so cell 0, 300 gives 281 and so cell 4.
    int16_t start;
    std::string result;
    int16_t end;
  };
  const Case cases[] = {{kColumn + 2, "ABxDE", kColumn + 3}, {1, "xBCDE", kColumn + 1}, {300, "ABCDE", kColumn + 4}};
  for (const auto& c : cases) {
    // With no mouse present the editor falls back to waiting for keys alone, though it was called
    // through the mouse function.
    TestScreen s("vga", false);
    mouseReset(s.kit);
    s.keys("x");
    s.key(13);
    const MouseEdit e = editWithMouse(s, "ABCDE", c.start);
    // typing into the last cell ends the edit there, Enter stays queued
    EXPECT_EQ(e.text, c.start == 300 ? "ABCDx" : c.result) << c.start;
    // From 300 the cursor is still in the last cell, column 23, since a character typed there ends
    // the edit before the cursor would move on.
    EXPECT_EQ(e.cursorColumn, c.end) << c.start;
    EXPECT_EQ(e.row, kRow);
  }
}

}  // namespace
}  // namespace screenkit
