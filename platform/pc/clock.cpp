/*
 * Turns host time into a BIOS tick count and a DOS date and time. HostClock reads the wall clock
 * at construction to place the count within the day; from then on ticks() adds only steady-clock
 * time, so setting the host's clock moves now() but not the count.
 */
#include "platform/pc/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace platform {
namespace {
double monotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

HostClock::HostClock() : startSeconds_(monotonicSeconds()) {
  const DosDateTime t = now();
  const double sinceMidnight = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
  // The fraction of a tick is dropped: 01:00:00.00 is 3600 s, times about 18.2065, stored as
  // 65543.
  baseTicks_ = static_cast<uint32_t>(sinceMidnight * kTicksPerSecond);
}

uint32_t HostClock::ticks() {
  const double elapsed = monotonicSeconds() - startSeconds_;
  return baseTicks_ + static_cast<uint32_t>(elapsed * kTicksPerSecond);
}

DosDateTime HostClock::now() {
  using namespace std::chrono;
  const auto wall = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(wall);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Taken from the same reading as the seconds, so both belong to one instant; 987 ms becomes 98
  // hundredths.
  const auto sub = duration_cast<milliseconds>(wall.time_since_epoch()).count() % 1000;
  DosDateTime t;
  t.year = static_cast<int16_t>(local.tm_year + 1900);
  t.month = static_cast<int16_t>(local.tm_mon + 1);
  t.day = static_cast<int16_t>(local.tm_mday);
  t.hour = static_cast<int16_t>(local.tm_hour);
  t.minute = static_cast<int16_t>(local.tm_min);
  t.second = static_cast<int16_t>(local.tm_sec);
  t.hundredths = static_cast<int16_t>(sub / 10);
  return t;
}

void HostClock::pause() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

}  // namespace platform
