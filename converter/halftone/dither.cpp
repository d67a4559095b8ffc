#include "converter/halftone/dither.h"

#include <cassert>
#include <cstring>

namespace halftone {
namespace {

inline uint8_t addClamped(uint8_t byte, int share) {
  const int sum = byte + share;
  return static_cast<uint8_t>(sum < 0 ? 0 : sum > 255 ? 255 : sum);
}

}  // namespace

Ditherer::Ditherer(const ToneTables& tables, int32_t width) : tables_(tables), width_(width) {
  assert(tables.noise.size() >= static_cast<size_t>(width) + 21);
}

void Ditherer::ditherRow(CmykLine& current, CmykLine& next, PlaneRows& planes) {
  assert(current.width() == width_ && next.width() == width_);
  assert(planes.bytesPerPlane() == static_cast<size_t>((width_ + 7) / 8));

  bool reverse = false;
  state_.rowCounter = static_cast<int16_t>(state_.rowCounter + 1);
  if (state_.rowCounter == 3) {
    reverse = true;
    state_.rowCounter = 0;
  }
  planes.clear();
  if (reverse) {
    scanRow<true>(current.data(), next.data(), planes);
  } else {
    scanRow<false>(current.data(), next.data(), planes);
  }
  current.copyFrom(next);
}

template <bool kReverse>
void Ditherer::scanRow(const uint8_t* __restrict current, uint8_t* __restrict next, PlaneRows& planes) {
  if (width_ < 2) return;
  constexpr int32_t kStep = kReverse ? -1 : 1;
  const int32_t first = kReverse ? width_ - 1 : 1;
  const int32_t count = width_ - 1;

  // Locals, so that the byte stores below cannot be taken to change them.
  const auto& levels = tables_.inkLevels.levels;
  const int16_t* const __restrict level[kInkCount] = {levels[0].data(), levels[1].data(), levels[2].data(),
                                                       levels[3].data()};
  const std::array<int16_t, 4>* const __restrict shares =
      tables_.errorWeights.shares.data() - ErrorWeightTable::kMinError;
  const int16_t* const __restrict noise = tables_.noise.data();
  uint8_t* const __restrict plane[kInkCount] = {planes.plane(kCyan).data(), planes.plane(kMagenta).data(),
                                                planes.plane(kYellow).data(), planes.plane(kBlack).data()};
  const int32_t lastNoise = width_ + 20;
  int32_t j = state_.noiseIndex;
  int carried[kInkCount] = {state_.carried[0], state_.carried[1], state_.carried[2], state_.carried[3]};

  int32_t x = first;
  for (int32_t visited = 0; visited < count; ++visited, x += kStep) {
    const uint8_t* cell = current + 4 * x;
    uint32_t cellValue;
    std::memcpy(&cellValue, cell, 4);
    if (cellValue == 0) {
      carried[0] = carried[1] = carried[2] = carried[3] = 0;
    } else {
      const int n = noise[j];
      const auto bit = static_cast<uint8_t>(0x80u >> (x & 7));
      const auto byteIndex = static_cast<size_t>(x >> 3);
      uint8_t* behind = next + 4 * (x - kStep);
      uint8_t* below = next + 4 * x;
      uint8_t* ahead = next + 4 * (x + kStep);
      for (int ink = 0; ink < kInkCount; ++ink) {
        const int v = level[ink][cell[ink]] + shares[carried[ink]][kNextPixel] + n;
        const bool dot = v > 128;
        int error = dot ? v - 255 : v;
        if (static_cast<unsigned>(v + 9) <= 18u) error = 0;  // dead zone |v| <= 9
        error = error < ErrorWeightTable::kMinError ? ErrorWeightTable::kMinError
                : error > ErrorWeightTable::kMaxError ? ErrorWeightTable::kMaxError
                                                      : error;
        carried[ink] = error;
        plane[ink][byteIndex] = static_cast<uint8_t>(plane[ink][byteIndex] | (dot ? bit : 0));
        const std::array<int16_t, 4>& share = shares[error];
        behind[ink] = addClamped(behind[ink], share[kBehindBelow]);
        below[ink] = addClamped(below[ink], share[kBelow]);
        ahead[ink] = addClamped(ahead[ink], share[kAheadBelow]);
      }
    }
    j = j == lastNoise ? 0 : j + 1;
  }

  state_.noiseIndex = static_cast<int16_t>(j);
  for (int ink = 0; ink < kInkCount; ++ink) state_.carried[static_cast<size_t>(ink)] = static_cast<int16_t>(carried[ink]);
}

}  // namespace halftone
