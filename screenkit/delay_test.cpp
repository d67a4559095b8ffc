/*
 * Checks the busy-loop delays against the machine's tick count and, in the last test, against real
 * time. Every test calibrates first on the machine it then delays, because a pass count fits only
 * the machine it was measured on.
 */
#include "screenkit/delay.h"

#include <gtest/gtest.h>

#include <chrono>

#include "screenkit/test_machine.h"

namespace screenkit {
namespace {

using testing::TestScreen;

TEST(Delay, AUnitIsAFortyFourthOfATick) {
  TestScreen s;
  const int32_t calibration = calibrateDelay(s.machine);
  // Below 44 passes a tick, calibration / 44 would be zero and delays would not wait at all.
  EXPECT_GT(calibration, 44);
  // A unit is a whole number of passes, calibration / 44 of them.
  const double ticksPerUnit = static_cast<double>(calibration / 44) / calibration;
  for (int16_t units : {int16_t{44}, int16_t{222}, int16_t{440}}) {
    const uint32_t before = s.machine.ticks();
    delayUnits(s.machine, units, calibration);
    const double ticks = s.machine.ticks() - before;
    // The division drops the remainder: a calibration of 100 gives 2 passes a unit, so 44 units
    // last 0.88 tick.
    EXPECT_NEAR(ticks, units * ticksPerUnit, 1.0) << units;
    EXPECT_NEAR(ticks, units / 44.0, units / 44.0 * 0.2 + 1) << units;
  }
}

TEST(Delay, NoUnitsReturnAtOnce) {
  TestScreen s;
  const int32_t calibration = calibrateDelay(s.machine);
  const uint32_t before = s.machine.ticks();
  const int refreshes = s.console.script.refreshes;
  delayUnits(s.machine, 0, calibration);
  delayUnits(s.machine, -5, calibration);
  EXPECT_EQ(s.machine.ticks(), before);
  EXPECT_EQ(s.console.script.refreshes, refreshes);
}

TEST(Delay, TheScreenAndTheInputGoOnDuringADelay) {
  TestScreen s;
  const int32_t calibration = calibrateDelay(s.machine);
  // Queued after calibrating, since calibration gives the machine turns too.
  s.keys("ab");
  const int refreshes = s.console.script.refreshes;
  delayUnits(s.machine, 222, calibration);
  EXPECT_GT(s.console.script.refreshes, refreshes);
  EXPECT_EQ(s.machine.keyboard().count(), 2);
}

TEST(Delay, OnTheHostClockUnitsTakeTheirTime) {
  platform::HostClock clock;
  TestScreen s;
  platform::Machine machine(clock, s.drives, s.console);
  const int32_t calibration = calibrateDelay(machine);
  const auto start = std::chrono::steady_clock::now();
  delayUnits(machine, 88, calibration);  // two ticks, about 110 ms
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // Wide bounds around 110 ms, as loop speed varies with the host's load.
  EXPECT_GT(ms, 40);
  EXPECT_LT(ms, 1000);
}

}  // namespace
}  // namespace screenkit
