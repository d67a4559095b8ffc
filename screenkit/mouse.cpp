/*
 * Turns toolkit calls into mouse driver calls and driver coordinates into text cells. mouseReset
 * sets kit.mousePresent, which the show, hide, move and state routines test first, so a reset has
 * to come before them. A reading from mouseState and a size from mouseCellSize then meet in
 * mouseCell.
 */
#include "screenkit/mouse.h"

#include "platform/pc/mouse_driver.h"
#include "screenkit/video.h"

namespace screenkit {
namespace {
platform::MouseDriver driver(Toolkit& kit) { return {kit.machine.mouse(), kit.machine.console()}; }

constexpr uint8_t kTallScreenRows = 42;  // BIOS row count (rows - 1) above this: 44 rows or more
constexpr int kOs2DosVersion = 10;
}  // namespace

int16_t mouseReset(Toolkit& kit) {
  auto mouse = driver(kit);
  const int16_t result = mouse.vectorSegment() == 0 ? int16_t{0} : mouse.reset().status;
  // A status of -1 has the low byte 0xFF, so the flag turns true; 0 clears it, even after an
  // earlier success.
  kit.mousePresent = (result & 0xFF) != 0;
  return result;
}

void mouseShow(Toolkit& kit) {
  if (kit.mousePresent) driver(kit).showCursor();
}

void mouseHide(Toolkit& kit) {
  if (kit.mousePresent) driver(kit).hideCursor();
}

MouseReading mouseState(Toolkit& kit) {
  if (!kit.mousePresent) return {};
  auto mouse = driver(kit);
  const auto reading = mouse.state();
  return {reading.x, reading.y, static_cast<int16_t>(reading.buttons & 0x07), mouse.takeWheel()};
}

void mouseMoveTo(Toolkit& kit, int16_t x, int16_t y) {
  if (kit.mousePresent) driver(kit).moveTo(x, y);
}

MouseCellSize mouseCellSize(Toolkit& kit) {
  detectVideo(kit);
  MouseCellSize size;
  size.perColumn = screenColumns(kit) == 80 ? 8 : 16;
  // All four conditions must hold: 43 in the BIOS byte passes, 42 does not.
  const bool tallScreen = static_cast<int>(kit.videoState.adapter) >= 4 &&
                          kit.videoState.textSegment != platform::kMonoSegment &&
                          kit.machine.biosData().readByte(platform::bda::kRows) > kTallScreenRows &&
                          kit.machine.dosMajorVersion >= kOs2DosVersion;
  size.perRow = tallScreen ? 7 : 8;
  return size;
}

MouseCell mouseCell(const MouseReading& reading, const MouseCellSize& size) {
  // Division drops the remainder, so x 72 to 79 at 8 units a column all give column 10.
  return {static_cast<int16_t>(reading.y / size.perRow + 1), static_cast<int16_t>(reading.x / size.perColumn + 1)};
}

}  // namespace screenkit
