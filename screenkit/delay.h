#pragma once
// Short delays as busy loops, calibrated once against the BIOS timer tick.
// Every pass of the loops gives the machine its turn now and then, so input
// keeps arriving and the screen keeps refreshing while a delay runs.
#include <cstdint>

#include "platform/pc/machine.h"

namespace screenkit {

// Busy-loop passes in one timer tick (about 55 ms): counted from one change
// of the low byte of the tick count to the next.
int32_t calibrateDelay(platform::Machine& machine);

// Waits the number of delay units (1/44 of a timer tick, about 1.25 ms
// each): calibration / 44 passes of a loop of the calibration's weight per
// unit. No units (or fewer) return at once.
void delayUnits(platform::Machine& machine, int16_t units, int32_t calibration);

}  // namespace screenkit
