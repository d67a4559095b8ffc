/*
 * Runs the driver against a scripted console and a MouseState that the test owns, so effects that
 * the calls don't return can be read straight from the state. Where a mouse is wanted, hasMouse is
 * set before reset(), since reset() asks the console and otherwise leaves the state untouched.
 */
#include "platform/pc/mouse_driver.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(MouseDriver, WithoutAMouseNoDriverIsLoadedAndNothingAnswers) {
  ScriptedConsole console;
  MouseState state;
  // Nonzero values, so that the zeros read at the end prove that state() withholds them rather
  // than passing them on.
  state.x = 40;
  state.buttons = 1;
  MouseDriver driver(state, console);
  EXPECT_EQ(driver.vectorSegment(), 0);
  EXPECT_EQ(driver.reset().status, 0);
  EXPECT_FALSE(state.present);
  driver.showCursor();
  EXPECT_EQ(state.visibleCount, -1);
  const auto reading = driver.state();
  EXPECT_EQ(reading.x, 0);
  EXPECT_EQ(reading.buttons, 0);
}

TEST(MouseDriver, ResetFindsThreeButtonsHidesAndCentresThePointer) {
  ScriptedConsole console;
  console.hasMouse = true;
  MouseState state;
  MouseDriver driver(state, console);
  EXPECT_NE(driver.vectorSegment(), 0);
  const auto result = driver.reset();
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(result.buttons, 3);
  EXPECT_TRUE(state.present);
  EXPECT_EQ(state.visibleCount, -1);
  EXPECT_EQ(driver.state().x, 320);
  EXPECT_EQ(driver.state().y, 100);
}

TEST(MouseDriver, ShowAndHideCountLikeTheDriverFlag) {
  ScriptedConsole console;
  console.hasMouse = true;
  MouseState state;
  MouseDriver driver(state, console);
  driver.reset();
  // Reset left the count at -1, so the first show brings it to 0 and the second changes nothing.
  driver.showCursor();
  driver.showCursor();  // never above 0: one hide hides it again
  EXPECT_EQ(state.visibleCount, 0);
  driver.hideCursor();
  driver.hideCursor();
  EXPECT_EQ(state.visibleCount, -2);
  driver.showCursor();
  EXPECT_EQ(state.visibleCount, -1);  // still hidden: a show for every hide
}

TEST(MouseDriver, StateFollowsTheReportsAndMoveToHoldsTheScreen) {
  ScriptedConsole console;
  console.hasMouse = true;
  MouseState state;
  MouseDriver driver(state, console);
  driver.reset();
  BiosDataArea area;
  BiosKeyboard keyboard(area);
  console.mouseAt(8 * 79, 8 * 24, 4);  // middle button at the bottom right cell
  // The queued event reaches the shared state only through this pump; without it the reading would
  // still be the centre, 320 and 100.
  console.pump(keyboard, state, 0);
  auto r = driver.state();
  EXPECT_EQ(r.x, 632);
  EXPECT_EQ(r.y, 192);
  EXPECT_EQ(r.buttons, 4);
  // Both limits at once: 1000 is held at 639 and rounded down to 632, the last column, and -5 is
  // held at 0.
  driver.moveTo(1000, -5);
  r = driver.state();
  EXPECT_EQ(r.x, 632);
  EXPECT_EQ(r.y, 0);
  driver.moveTo(13, 21);  // whole cells in text mode
  EXPECT_EQ(driver.state().x, 8);
  EXPECT_EQ(driver.state().y, 16);
}

}  // namespace
}  // namespace platform
