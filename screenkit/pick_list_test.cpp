#include "screenkit/pick_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/keyboard.h"
#include "screenkit/mouse.h"
#include "screenkit/test_machine.h"

namespace screenkit {
namespace {

using testing::TestScreen;
namespace scan = platform::scan;

constexpr uint8_t kNormal = 0x70, kHighlight = 0x15;

std::vector<std::string> numberedItems(int n) {
  std::vector<std::string> items;
  for (int i = 1; i <= n; ++i) {
    items.push_back("ITEM" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "      ");
  }
  return items;
}

struct Grid {
  int16_t rows = 12, columns = 3, gap = 5, row = 10, column = 8;
};

// The list's state after it ended; row and column as they were handed in
// (the grid's first cell) unless a click wrote them.
PickListState pick(TestScreen& s, const std::vector<std::string>& items, int16_t selection, int16_t top, Grid g = {}) {
  PickListState p;
  p.selection = selection;
  p.top = top;
  p.code = -1;
  p.row = g.row;
  p.column = g.column;
  pickList(s.kit, items, static_cast<int16_t>(items.size()),
           {g.row, g.column, g.rows, g.columns, g.gap, kNormal, kHighlight}, p);
  return p;
}

TEST(PickList, ArrowKeysMoveTheSelectionAndScrollByColumns) {
  struct Case {
    const char* what;
    int items;
    int16_t selection, top;
    std::vector<uint8_t> scans;
    int16_t endSelection, endTop;
    Grid grid;
  };
  const Case cases[] = {
      {"Down at the last item", 2, 2, 1, {scan::kDown}, 2, 1, {2, 1, 1, 10, 8}},
      {"Up at item 1", 2, 1, 1, {scan::kUp}, 1, 1, {2, 1, 1, 10, 8}},
      {"Down, Down, Up", 2, 1, 1, {scan::kDown, scan::kDown, scan::kUp}, 1, 1, {2, 1, 1, 10, 8}},
      {"Down from 36 scrolls a column", 40, 36, 1, {scan::kDown}, 37, 13, {}},
      {"Down inside the page", 40, 35, 1, {scan::kDown}, 36, 1, {}},
      {"Right from 30 stops at the last item", 40, 30, 1, {scan::kRight}, 40, 13, {}},
      {"Right moves by a column", 40, 2, 1, {scan::kRight, scan::kRight}, 26, 1, {}},
      {"Left by a column", 40, 30, 13, {scan::kLeft}, 18, 13, {}},
      {"Left before the top scrolls back", 40, 14, 13, {scan::kLeft}, 2, 1, {}},
      {"Left in the first column goes to item 1", 40, 26, 13, {scan::kLeft, scan::kLeft, scan::kLeft}, 1, 1, {}},
      {"Up before the top scrolls back", 40, 13, 13, {scan::kUp}, 12, 1, {}},
      {"a top handed in is aligned down", 40, 20, 20, {scan::kDown}, 21, 13, {}},
      // a selection off the page comes into view one grid column per move
      {"off the page, one column per move", 40, 30, 1, {scan::kDown}, 31, 13, {12, 1, 5, 10, 61}},
      {"off the page, two moves", 40, 30, 1, {scan::kDown, scan::kDown}, 32, 25, {12, 1, 5, 10, 61}},
  };
  for (const auto& c : cases) {
    TestScreen s;
    for (uint8_t sc : c.scans) s.extended(sc);
    s.key(27);
    const PickListState p = pick(s, numberedItems(c.items), c.selection, c.top, c.grid);
    EXPECT_EQ(p.code, 27) << c.what;
    EXPECT_EQ(p.selection, c.endSelection) << c.what;
    EXPECT_EQ(p.top, c.endTop) << c.what;
  }
}

TEST(PickList, KeysThatEndTheList) {
  struct Case {
    platform::Keystroke key;
    int16_t code;
  };
  // clang-format off
  const Case cases[] = {
      {{13, 0x1C}, 13},          {{27, 0x01}, 27},          {{9, 0x0F}, 9},  {{'a', 0x1E}, 'a'}, {{'7', 0}, '7'},
      {{0, scan::kHome}, -71},   {{0, scan::kEnd}, -79},    {{0, scan::kPgUp}, -73},
      {{0, scan::kPgDn}, -81},   {{0, scan::kF10}, -68},    {{0, scan::kShiftTab}, -15},
  };
  // clang-format on
  for (const auto& c : cases) {
    TestScreen s;
    s.extended(scan::kDown);
    s.console.script.key(c.key.character, c.key.scan);
    const PickListState p = pick(s, numberedItems(5), 1, 1);
    EXPECT_EQ(p.code, c.code);
    EXPECT_EQ(p.selection, 2) << "the selection where it was";
    EXPECT_EQ(p.row, 10) << "row and column only for clicks";
  }
}

TEST(PickList, DrawsTheGridColumnByColumnWithBlanksAfterTheLastItem) {
  TestScreen s;
  s.key(13);
  const PickListState p = pick(s, numberedItems(40), 30, 13);
  EXPECT_EQ(p.top, 13);
  EXPECT_EQ(s.text(10, 8, 12), "ITEM13      ");
  EXPECT_EQ(s.text(21, 8, 12), "ITEM24      ");
  EXPECT_EQ(s.text(10, 25, 12), "ITEM25      ");
  EXPECT_EQ(s.text(15, 25, 12), "ITEM30      ");
  EXPECT_EQ(s.attribute(15, 25), kHighlight);
  EXPECT_EQ(s.attribute(15, 36), kHighlight);
  EXPECT_EQ(s.attribute(16, 25), kNormal);
  EXPECT_EQ(s.text(13, 42, 12), "ITEM40      ");
  EXPECT_EQ(s.text(14, 42, 12), std::string(12, ' '));
  EXPECT_EQ(s.attribute(21, 42), kNormal);
  EXPECT_EQ(s.attribute(10, 20), 0x07);  // the gap between columns is not written
  EXPECT_EQ(s.attribute(10, 54), 0x07);
  EXPECT_EQ(s.attribute(22, 8), 0x07);
}

TEST(PickList, DrawsOnlyAfterAChangeAndOnTheActivePage) {
  TestScreen s("cga");  // every write there reads the status port
  std::vector<int64_t> reads;
  s.console.onPump = [&] { reads.push_back(s.video.statusReads()); };
  s.extended(scan::kDown);  // 1 -> 2: drawn again
  s.extended(scan::kDown);  // at the last item: nothing
  s.extended(scan::kUp);    // 2 -> 1: drawn again
  s.extended(scan::kUp);    // at item 1: nothing
  s.key(13);
  pick(s, numberedItems(2), 1, 1, {2, 1, 1, 10, 8});
  ASSERT_EQ(reads.size(), 5u);
  EXPECT_GT(reads[1], reads[0]);
  EXPECT_EQ(reads[2], reads[1]);
  EXPECT_GT(reads[3], reads[2]);
  EXPECT_EQ(reads[4], reads[3]);

  TestScreen paged;
  paged.video.setActivePage(1);
  paged.key(13);
  pick(paged, numberedItems(3), 2, 1);
  EXPECT_EQ(paged.text(11, 8, 6, 1), "ITEM02");
  EXPECT_EQ(paged.attribute(11, 8, 1), kHighlight);
  EXPECT_EQ(paged.text(11, 8, 6, 0), "      ");
}

// A list of 40 items in 12 rows and 3 columns at (10, 8), with a mouse.
struct MouseList {
  MouseList() : s("vga", true) {
    mouseReset(s.kit);
    mouseShow(s.kit);
  }
  // Readings with no button, each a pass of the wait (one tick on the fake clock).
  void rest(int passes) {
    for (int i = 0; i < passes; ++i) s.mouseAt(1, 1, 0);
  }
  TestScreen s;
};

TEST(PickList, ClicksSelectItemsOrEndTheList) {
  struct Case {
    const char* what;
    int row, column;
    uint16_t buttons;
    int16_t code, selection;  // selection after the click (then Escape)
  };
  const Case cases[] = {
      {"an item", 12, 30, 1, 27, 15},
      {"an item's last cell", 10, 19, 1, 27, 1},
      {"blank cells after the last item", 20, 45, 1, 27, 30},
      {"the gap between columns", 12, 21, 1, kLeftClick, 5},
      {"below the grid", 22, 10, 1, kLeftClick, 5},
      {"right button on an item", 12, 30, 2, kRightClick, 5},
      {"right button anywhere", 2, 70, 2, kRightClick, 5},
      {"middle button", 25, 80, 4, kMiddleClick, 5},
      {"two buttons at once: no press", 12, 30, 3, 27, 5},
  };
  for (const auto& c : cases) {
    MouseList m;
    m.rest(10);
    m.s.mouseAt(c.row, c.column, c.buttons);
    m.rest(10);
    m.s.key(27);
    const PickListState p = pick(m.s, numberedItems(30), 5, 1);
    EXPECT_EQ(p.code, c.code) << c.what;
    EXPECT_EQ(p.selection, c.selection) << c.what;
    if (c.code >= kLeftClick) {
      EXPECT_EQ(p.row, c.row) << c.what;
      EXPECT_EQ(p.column, c.column) << c.what;
    }
  }
}

// The wheel moves as the arrows do: a grid column a notch across several
// columns, an item a notch in one column; it never ends the list.
TEST(PickList, TheWheelMovesAsTheArrowsDo) {
  struct Case {
    const char* what;
    int16_t columns;
    std::vector<int16_t> notches;
    int16_t selection, top;
  } cases[] = {
      {"down across columns", 3, {1, 1}, 29, 1},   {"down past the page", 3, {1, 1, 1}, 40, 13},
      {"up across columns", 3, {1, 1, -1}, 17, 1}, {"three notches at once", 3, {3}, 40, 13},
      {"down in one column", 1, {1, 1}, 7, 1},     {"up in one column", 1, {-2}, 3, 1},
  };
  for (const auto& c : cases) {
    MouseList m;
    m.rest(2);
    for (const int16_t n : c.notches) m.s.mouseAt(1, 1, 0, n);
    m.rest(2);
    m.s.key(27);
    PickListState state;
    state.selection = 5;
    pickList(m.s.kit, numberedItems(40), 40, {10, 8, 12, c.columns, 5, kNormal, kHighlight}, state);
    EXPECT_EQ(state.code, 27) << c.what;
    EXPECT_EQ(state.selection, c.selection) << c.what;
    EXPECT_EQ(state.top, c.top) << c.what;
  }
}

TEST(PickList, DoubleClickByTimerTicks) {
  struct Case {
    const char* what;
    int restBefore, holdFirst, restBetween;
    int16_t code, selection;
  };
  const Case cases[] = {
      // the wait's passes are ticks here: press, release and press again
      {"two clicks within 8 ticks", 10, 1, 3, kDoubleClick, 15},
      {"two clicks 8 ticks apart", 10, 1, 7, 27, 14},
      {"a click right after the opening", 1, 0, 0, kDoubleClick, 15},
      {"holding the first press does not renew its time", 10, 12, 1, 27, 14},
  };
  for (const auto& c : cases) {
    MouseList m;
    m.rest(c.restBefore);
    if (c.holdFirst > 0) {
      for (int i = 0; i < c.holdFirst; ++i) m.s.mouseAt(11, 10, 1);  // item 2
      m.rest(c.restBetween);
    }
    m.s.mouseAt(12, 25, 1);  // item 15; a double click ends the list here, else
    m.s.mouseAt(11, 25, 1);  // the press is dragged to item 14
    m.rest(2);
    m.s.key(27);
    const PickListState p = pick(m.s, numberedItems(40), 1, 1);
    EXPECT_EQ(p.code, c.code) << c.what;
    EXPECT_EQ(p.selection, c.selection) << c.what;
  }
}

TEST(PickList, AListOpenedWithTheButtonDownTakesNoDoubleClick) {
  MouseList m;
  m.rest(20);
  m.s.key(13);
  pick(m.s, numberedItems(5), 1, 1);
  ASSERT_TRUE(m.s.kit.lastRelease.has_value());  // kept for the next list
  // The next list opens with the button already down (as after a click
  // that opened it): no new click, so no double click however soon.
  m.s.mouseAt(11, 10, 1);
  m.s.machine.idle();
  m.s.mouseAt(11, 10, 1);
  m.s.key(13);
  const PickListState p = pick(m.s, numberedItems(5), 1, 1);
  EXPECT_EQ(p.code, 13);
  EXPECT_EQ(p.selection, 2);
}

TEST(PickList, AClickReleasedBeforeTheListOpenedIsNoPressInIt) {
  MouseList m;
  m.s.mouseAt(2, 70, 2);  // the right click that ended the last wait...
  m.s.machine.idle();
  m.s.mouseAt(2, 70, 0);  // ...released, not yet taken in
  m.s.key(13);
  const PickListState p = pick(m.s, numberedItems(5), 3, 1);
  EXPECT_EQ(p.code, 13);
  EXPECT_EQ(p.selection, 3);
}

TEST(PickList, WithoutAMouseClicksDoNothingAndTheEndOfInputIsEscape) {
  TestScreen s("vga", false);
  mouseReset(s.kit);
  s.mouseAt(12, 30, 2);
  s.extended(scan::kDown);
  const PickListState p = pick(s, numberedItems(5), 1, 1);
  EXPECT_EQ(p.code, 27);
  EXPECT_EQ(p.selection, 2);
}

}  // namespace
}  // namespace screenkit
