#pragma once
// One pixel's step of the diffusion, the same arithmetic for the serial
// row loop (Ditherer) and the threads' stretches (ParallelDitherer): the
// value of an ink from its level, the pixel's noise and the share that the
// pixel visited before hands on; the dots of the four values; the bytes of
// the four planes that a run of visits fills.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "converter/halftone/dither.h"

namespace halftone {

inline uint32_t loadCell(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// The level of ink `ink` of a cell (ink k in bits 8k..8k+7), from the four
// inks' 256-entry tables laid end to end.
template <int kInk>
[[gnu::always_inline]] inline intptr_t inkLevel(const int16_t* levels, uint32_t cell) {
  return levels[256 * kInk + ((cell >> (8 * kInk)) & 0xFF)];
}

// v = level + noise + the share for the next pixel of the value visited
// before; held in the table's range when the tables say it can leave it.
template <bool kHoldValues>
[[gnu::always_inline]] inline intptr_t inkValue(intptr_t level, intptr_t noise, const DiffusionTables::Outcome* outcome,
                                                intptr_t before) {
  intptr_t v = level + noise + outcome[before].shares[kNextPixel];
  if constexpr (kHoldValues) v = std::clamp<intptr_t>(v, DiffusionTables::kMinValue, DiffusionTables::kMaxValue);
  return v;
}

// Dot bits of the four inks' values, ink k in bit 8k: a dot above 128.
[[gnu::always_inline]] inline uint32_t dotsOf(intptr_t c, intptr_t m, intptr_t y, intptr_t k) {
  return static_cast<uint32_t>(c > 128) | static_cast<uint32_t>(m > 128) << 8 | static_cast<uint32_t>(y > 128) << 16 |
         static_cast<uint32_t>(k > 128) << 24;
}

// Stores gathered dot bits (ink k in bits 8k..8k+7) as the plane byte of
// pixel x in each of the four planes.
class PlaneBytes {
 public:
  explicit PlaneBytes(PlaneRows& planes) : cyan_(planes.plane(kCyan).data()), stride_(planes.bytesPerPlane()) {}
  void store(int32_t x, uint32_t bits) const {
    uint8_t* p = cyan_ + (x >> 3);
    p[0] = static_cast<uint8_t>(bits);
    p[stride_] = static_cast<uint8_t>(bits >> 8);
    p[2 * stride_] = static_cast<uint8_t>(bits >> 16);
    p[3 * stride_] = static_cast<uint8_t>(bits >> 24);
  }

 private:
  uint8_t* cyan_;
  size_t stride_;
};

}  // namespace halftone
