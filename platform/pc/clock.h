#pragma once
// The PC's clocks: the BIOS timer tick count and the DOS date and time.
#include <cstdint>

namespace platform {

// 1193182 / 65536 ticks per second, about 18.2.
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

struct DosDateTime {
  int16_t year = 1980, month = 1, day = 1;
  int16_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Ticks since midnight, as the BIOS timer interrupt counts them.
  virtual uint32_t ticks() = 0;
  virtual DosDateTime now() = 0;
  // Called by busy waits between readings: the host sleeps briefly, a test
  // clock may step time forward.
  virtual void pause() {}
};

// Ticks from a monotonic clock; date and time from local time.
class HostClock final : public Clock {
 public:
  HostClock();
  uint32_t ticks() override;
  DosDateTime now() override;
  void pause() override;

 private:
  uint32_t baseTicks_;
  double startSeconds_;
};

// A clock a test sets. With ticksPerReading > 0 every ticks() call advances
// the count, so busy waits finish without real time passing.
class FakeClock final : public Clock {
 public:
  uint32_t ticks() override {
    const uint32_t t = ticks_;
    ticks_ += ticksPerReading;
    return t;
  }
  DosDateTime now() override { return time; }
  void pause() override { ticks_ += ticksPerPause; }

  void setTicks(uint32_t t) { ticks_ = t; }
  uint32_t ticksPerReading = 0;
  uint32_t ticksPerPause = 1;
  DosDateTime time;

 private:
  uint32_t ticks_ = 0;
};

}  // namespace platform
