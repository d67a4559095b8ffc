/*
 * Checks the mouse routines on a simulated machine with and without a driver, then the cell size
 * against a table of screens. Input is queued with mouseAt and taken in by machine.idle() before
 * mouseState reads it.
 */
#include "screenkit/mouse.h"

#include <gtest/gtest.h>

#include "screenkit/test_machine.h"

namespace screenkit {
namespace {

using testing::TestScreen;

TEST(Mouse, WithoutADriverEveryRoutineDoesNothing) {
  TestScreen s("vga", false);
  // A press is queued even here, so the zeros below come from the missing driver and not from a
  // mouse at rest.
  s.mouseAt(5, 5, 1);
  s.machine.idle();
  EXPECT_EQ(mouseReset(s.kit), 0);
  EXPECT_FALSE(s.kit.mousePresent);
  mouseShow(s.kit);
  mouseMoveTo(s.kit, 80, 80);
  const MouseReading r = mouseState(s.kit);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.buttons, 0);
  // -1 is the hidden cursor; a mouseShow that got through would have raised it to 0.
  EXPECT_EQ(s.machine.mouse().visibleCount, -1);
}

TEST(Mouse, ResetFindsTheDriverAndTheRoutinesReachIt) {
  TestScreen s("vga", true);
  EXPECT_EQ(mouseReset(s.kit), -1);
  EXPECT_TRUE(s.kit.mousePresent);
  mouseMoveTo(s.kit, 0, 0);
  mouseShow(s.kit);
  EXPECT_EQ(s.machine.mouse().visibleCount, 0);
  mouseHide(s.kit);
  EXPECT_EQ(s.machine.mouse().visibleCount, -1);
  s.mouseAt(3, 10, 2 | 8);  // a stray high bit is masked off
  s.machine.idle();
  const MouseReading r = mouseState(s.kit);
  // Column 10 starts at (10 - 1) x 8 = 72 and row 3 at (3 - 1) x 8 = 16; mouseCell has to undo
  // this.
  EXPECT_EQ(r.x, 72);
  EXPECT_EQ(r.y, 16);
  EXPECT_EQ(r.buttons, 2);
  const MouseCell cell = mouseCell(r, mouseCellSize(s.kit));
  EXPECT_EQ(cell.row, 3);
  EXPECT_EQ(cell.column, 10);
}

// BIOS rows 42 and 43 sit on either side of the limit; 49 rows with DOS 6, on cga or on vga-mono
// show that height alone is not enough.
TEST(MouseCellSize, SevenUnitRowsOnlyOnTallColourScreensUnderDosTenOrLater) {
  struct Case {
    std::string_view adapter;
    uint8_t biosRows;  // rows - 1
    int dosMajor;
    uint16_t columns;
    int16_t perColumn, perRow;
  };
  // clang-format off
  const Case cases[] = {
      {"vga", 24, 6, 80, 8, 8},        {"vga", 49, 10, 80, 8, 7},   {"vga", 42, 10, 80, 8, 8},
      {"vga", 43, 20, 80, 8, 7},       {"vga", 49, 6, 80, 8, 8},    {"ega", 42, 10, 80, 8, 8},
      {"ega", 49, 10, 80, 8, 7},       {"mcga", 49, 10, 80, 8, 7},  {"cga", 49, 10, 80, 8, 8},
      {"vga-mono", 49, 10, 80, 8, 8},  {"vga", 24, 6, 40, 16, 8},
  };
  // clang-format on
  for (const auto& c : cases) {
    TestScreen s(c.adapter);
    s.machine.biosData().writeByte(platform::bda::kRows, c.biosRows);
    s.machine.biosData().writeWord(platform::bda::kScreenColumns, c.columns);
    s.machine.dosMajorVersion = c.dosMajor;
    const MouseCellSize size = mouseCellSize(s.kit);
    EXPECT_EQ(size.perColumn, c.perColumn) << c.adapter << " " << int(c.biosRows) << " " << c.dosMajor;
    EXPECT_EQ(size.perRow, c.perRow) << c.adapter << " " << int(c.biosRows) << " " << c.dosMajor;
  }
}

}  // namespace
}  // namespace screenkit
