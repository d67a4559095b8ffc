#include "screenkit/delay.h"

namespace screenkit {
namespace {

constexpr int32_t kUnitsPerTick = 44;
// The machine's turn (input, screen, a moment for the host) comes every
// 256 passes: often enough for the screen, rare enough that a unit still
// holds many passes.
constexpr uint32_t kIdleEvery = 256;

uint8_t tickByte(platform::Machine& machine) { return static_cast<uint8_t>(machine.ticks() & 0xFF); }

// One pass of the delay loops: a look at the tick count; true when its low
// byte is no longer the one seen.
bool pass(platform::Machine& machine, uint32_t n, uint8_t seen) {
  if (n % kIdleEvery == kIdleEvery - 1) machine.idle();
  return tickByte(machine) != seen;
}

}  // namespace

int32_t calibrateDelay(platform::Machine& machine) {
  uint32_t n = 0;
  const uint8_t start = tickByte(machine);
  while (!pass(machine, n++, start)) {
  }
  const uint8_t seen = tickByte(machine);
  int32_t count = 0;
  for (n = 0; !pass(machine, n, seen); ++n)
    if (count < INT32_MAX) ++count;
  return count;
}

void delayUnits(platform::Machine& machine, int16_t units, int32_t calibration) {
  if (units <= 0) return;
  const int32_t perUnit = calibration / kUnitsPerTick;
  const uint8_t seen = tickByte(machine);
  uint32_t n = 0;
  for (int16_t unit = 0; unit < units; ++unit)
    for (int32_t i = 0; i < perUnit; ++i) pass(machine, n++, seen);
}

}  // namespace screenkit
