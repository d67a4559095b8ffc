#pragma once
// INT 33h: functions 0 to 4 of a Microsoft-compatible mouse driver, over the
// mouse state that the console keeps up to date from the terminal's mouse
// reports. In the 80 x 25 text modes the driver's virtual screen is
// 640 x 200, 8 units to a cell; positions are whole cells.
#include <cstdint>

#include "platform/pc/console.h"

namespace platform {

constexpr int16_t kMouseScreenWidth = 640, kMouseScreenHeight = 200;

class MouseDriver {
 public:
  MouseDriver(MouseState& state, const Console& console) : state_(state), console_(console) {}

  // Segment word of interrupt vector 33h (0000:00CEh): 0 while no driver is
  // loaded, which is the case when the console has no mouse.
  uint16_t vectorSegment() const;

  struct ResetResult {
    int16_t status = 0;   // AX: -1 when a mouse is there, 0 when not
    int16_t buttons = 0;  // BX
  };
  // Function 0: the pointer hidden and in the middle of the screen.
  ResetResult reset();
  // Function 1: one step towards showing the pointer (shown at 0, never above).
  void showCursor();
  // Function 2: the pointer hidden, one step further.
  void hideCursor();

  struct Reading {
    int16_t x = 0, y = 0;
    uint16_t buttons = 0;  // 1 left, 2 right, 4 middle
  };
  // Function 3: position and buttons.
  Reading state() const;
  // Function 4: the pointer to a position, held on the screen and to whole cells.
  void moveTo(int16_t x, int16_t y);
  // The wheel of a wheel mouse, as wheel drivers give it with function 3
  // (BH): the notches turned since the last call, down positive; 0 without
  // a mouse.
  int16_t takeWheel();

 private:
  MouseState& state_;
  const Console& console_;
};

}  // namespace platform
