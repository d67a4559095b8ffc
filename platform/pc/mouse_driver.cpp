/*
 * Answers mouse calls from a MouseState shared with the console, which feeds it input. Until
 * present is set, which reset() does when the console has a mouse, showing, hiding, moving and
 * reading have no effect or give zeros.
 */
#include "platform/pc/mouse_driver.h"

#include <algorithm>

namespace platform {
namespace {
constexpr uint16_t kDriverSegment = 0xC800;  // where a loaded driver would sit
constexpr int16_t kCellUnits = 8;

int16_t onScreen(int16_t value, int16_t size) {
  // Clamping comes before rounding down to a cell: with size 640, 645 becomes 639, then 632; -5
  // becomes 0.
  const int16_t held = std::clamp<int16_t>(value, 0, static_cast<int16_t>(size - 1));
  return static_cast<int16_t>(held - held % kCellUnits);
}
}  // namespace

uint16_t MouseDriver::vectorSegment() const { return console_.mouseAvailable() ? kDriverSegment : 0; }

MouseDriver::ResetResult MouseDriver::reset() {
  if (!console_.mouseAvailable()) return {};
  state_.present = true;
  state_.visibleCount = -1;
  state_.x = kMouseScreenWidth / 2;
  state_.y = kMouseScreenHeight / 2;
  return {-1, 3};
}

void MouseDriver::showCursor() {
  // Hides nest: two hides from 0 give -2, so two shows are needed.
  if (state_.present && state_.visibleCount < 0) ++state_.visibleCount;
}

void MouseDriver::hideCursor() {
  if (state_.present) --state_.visibleCount;
}

MouseDriver::Reading MouseDriver::state() const {
  if (!state_.present) return {};
  return {state_.x, state_.y, state_.buttons};
}

int16_t MouseDriver::takeWheel() {
  if (!state_.present) return 0;
  const int16_t notches = state_.wheel;
  // Cleared because the console adds notches to this sum; otherwise they would be reported twice.
  state_.wheel = 0;
  return notches;
}

void MouseDriver::moveTo(int16_t x, int16_t y) {
  if (!state_.present) return;
  state_.x = onScreen(x, kMouseScreenWidth);
  state_.y = onScreen(y, kMouseScreenHeight);
}

}  // namespace platform
