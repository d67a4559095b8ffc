#include "converter/halftone/dither.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "converter/halftone/pixel_step.h"

namespace halftone {
namespace {

// The next line's side of the diffusion, in the visiting order of a row:
// each visited pixel adds shares to the cells behind, below and ahead of it
// (each sum held in 0..255); a white pixel adds nothing.

// Straight on the bytes of the line.
class PortableNextLine {
 public:
  PortableNextLine(uint8_t* next, int32_t /*first*/, int32_t step) : next_(next), step_(step) {}
  template <typename Outcome>
  void add(int32_t x, const Outcome* const (&outcomes)[4]) {
    uint8_t* behind = next_ + 4 * (x - step_);
    uint8_t* below = next_ + 4 * x;
    uint8_t* ahead = next_ + 4 * (x + step_);
    for (int ink = 0; ink < 4; ++ink) {
      const auto& shares = outcomes[ink]->shares;
      behind[ink] = clamped(behind[ink] + shares[1]);
      below[ink] = clamped(below[ink] + shares[2]);
      ahead[ink] = clamped(ahead[ink] + shares[3]);
    }
  }
  void pass(int32_t) {}
  void finish(int32_t) {}

 private:
  static uint8_t clamped(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }
  uint8_t* next_;
  int32_t step_;
};

#if defined(__SSE2__)
// The cells behind and below the pixel are held in a register, as 16-bit
// lanes, from the time they are loaded until no later pixel can touch them;
// each cell is loaded and stored once.
class VectorNextLine {
 public:
  VectorNextLine(uint8_t* next, int32_t first, int32_t step) : next_(next), step_(step) {
    pending_ = _mm_unpacklo_epi64(cell(first - step), cell(first));
  }
  template <typename Outcome>
  void add(int32_t x, const Outcome* const (&outcomes)[4]) {
    // Rows of shares (next pixel, behind, below, ahead) of the four inks
    // turned into columns: lo = [E1 | E2], hi = [E3 | E4], four inks each.
    const __m128i cm = _mm_unpacklo_epi16(load64(outcomes[0]), load64(outcomes[1]));
    const __m128i yk = _mm_unpacklo_epi16(load64(outcomes[2]), load64(outcomes[3]));
    const __m128i lo = _mm_unpacklo_epi32(cm, yk);
    const __m128i hi = _mm_unpackhi_epi32(cm, yk);
    const __m128i done = _mm_adds_epi16(pending_, halves(lo, hi));
    const __m128i ahead = _mm_adds_epi16(cell(x + step_), _mm_unpackhi_epi64(hi, hi));
    store(x - step_, done);  // held in 0..255 by the packing
    pending_ = clamped(halves(done, ahead));
  }
  void pass(int32_t x) {
    store(x - step_, pending_);
    pending_ = halves(pending_, cell(x + step_));
  }
  // After the last pixel x: the cells x and x + step are still held.
  void finish(int32_t x) {
    store(x, pending_);
    store(x + step_, _mm_unpackhi_epi64(pending_, pending_));
  }

 private:
  template <typename Outcome>
  static __m128i load64(const Outcome* outcome) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(outcome->shares.data()));
  }
  // The four bytes of a cell as 16-bit lanes 0..3.
  __m128i cell(int32_t x) const {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(loadCell(next_ + 4 * x))), _mm_setzero_si128());
  }
  void store(int32_t x, __m128i lanes) {
    const auto bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
    std::memcpy(next_ + 4 * x, &bytes, sizeof bytes);
  }
  // High half of a, low half of b.
  static __m128i halves(__m128i a, __m128i b) {
    return _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(a), _mm_castsi128_pd(b), 1));
  }
  static __m128i clamped(__m128i lanes) {
    return _mm_min_epi16(_mm_max_epi16(lanes, _mm_setzero_si128()), _mm_set1_epi16(255));
  }

  uint8_t* next_;
  int32_t step_;
  __m128i pending_;  // cells x - step (lanes 0..3) and x (lanes 4..7)
};
using FastNextLine = VectorNextLine;
#else
using FastNextLine = PortableNextLine;
#endif

}  // namespace

DiffusionTables::DiffusionTables(const ToneTables& tables, int32_t width) : tones_(tables), width_(width) {
  assert(tables.noise.size() >= static_cast<size_t>(width) + 21);
  const auto noiseEntries = static_cast<size_t>(std::max(width, int32_t{0})) + 21;
  for (size_t i = 0; i < 2 * noiseEntries; ++i) noiseRun_.push_back(tables.noise[i % noiseEntries]);

  // Whether some level + share + noise can fall outside the outcome table.
  const ErrorWeightTable& weights = tables.errorWeights;
  int lowLevel = 0, highLevel = 0, lowShare = 0, highShare = 0;
  for (const auto& ink : tables.inkLevels.levels) {
    lowLevel = std::min<int>(lowLevel, *std::min_element(ink.begin(), ink.end()));
    highLevel = std::max<int>(highLevel, *std::max_element(ink.begin(), ink.end()));
  }
  for (const auto& shares : weights.shares) {
    lowShare = std::min<int>(lowShare, shares[kNextPixel]);
    highShare = std::max<int>(highShare, shares[kNextPixel]);
  }
  const auto [lowNoise, highNoise] = std::minmax_element(tables.noise.begin(), tables.noise.end());
  valuesCanLeaveTable_ = lowLevel + lowShare + *lowNoise < kMinValue || highLevel + highShare + *highNoise > kMaxValue;

  for (int v = kMinValue; v <= kMaxValue; ++v) {
    int error = v > 128 ? v - 255 : v;
    if (v >= -9 && v <= 9) error = 0;
    error = std::clamp(error, ErrorWeightTable::kMinError, ErrorWeightTable::kMaxError);
    errors_.push_back(static_cast<int16_t>(error));
    outcomes_.push_back({{weights(error, kNextPixel), weights(error, kBehindBelow), weights(error, kBelow),
                          weights(error, kAheadBelow)}});
  }
}

intptr_t DiffusionTables::valueOf(int16_t carried) {
  const int e = std::clamp<int>(carried, ErrorWeightTable::kMinError, ErrorWeightTable::kMaxError);
  return e == 0 ? 0 : e >= -9 && e <= 9 ? e + 255 : e;
}

Ditherer::Ditherer(const ToneTables& tables, int32_t width, Loop loop) : tables_(tables, width), loop_(loop) {}

void Ditherer::ditherRow(CmykLine& current, CmykLine& next, PlaneRows& planes) {
  diffuseRow(current, next, planes);
  current.copyFrom(next);
}

void Ditherer::diffuseRow(const CmykLine& current, CmykLine& next, PlaneRows& planes) {
  assert(current.width() == tables_.width() && next.width() == tables_.width());
  assert(planes.bytesPerPlane() == static_cast<size_t>((tables_.width() + 7) / 8));

  bool reverse = false;
  state_.rowCounter = static_cast<int16_t>(state_.rowCounter + 1);
  if (state_.rowCounter == 3) {
    reverse = true;
    state_.rowCounter = 0;
  }
  planes.clear();
  if (loop_ == Loop::kPortable) {
    scanRow<PortableNextLine>(reverse, current.data(), next.data(), planes);
  } else {
    scanRow<FastNextLine>(reverse, current.data(), next.data(), planes);
  }
}

template <typename NextLine>
void Ditherer::scanRow(bool reverse, const uint8_t* current, uint8_t* next, PlaneRows& planes) {
  if (reverse) {
    if (tables_.valuesCanLeaveTable()) scanRow<true, true, NextLine>(current, next, planes);
    else scanRow<true, false, NextLine>(current, next, planes);
  } else {
    if (tables_.valuesCanLeaveTable()) scanRow<false, true, NextLine>(current, next, planes);
    else scanRow<false, false, NextLine>(current, next, planes);
  }
}

// The per-pixel loop. Per ink the state is the value v of the last pixel
// (0 after a white pixel, whose error is 0); the chain from pixel to pixel
// is one load (the share of v for the next pixel) and one addition.
template <bool kReverse, bool kHoldValues, typename NextLine>
void Ditherer::scanRow(const uint8_t* __restrict current, uint8_t* __restrict next, PlaneRows& planes) {
  const int32_t width = tables_.width();
  if (width < 2) return;
  constexpr int32_t kStep = kReverse ? -1 : 1;
  const int32_t first = kReverse ? width - 1 : 1;
  const int32_t last = kReverse ? 1 : width - 1;
  const int32_t visits = width - 1;

  // Locals, so that the byte stores below cannot be taken to change them.
  const int16_t* const __restrict level = tables_.tones().inkLevels.levels[0].data();  // 256 per ink
  const Outcome* const __restrict outcome = tables_.outcomes();
  // The noise of the k-th visited cell of this row, without a wrap test.
  const int32_t noiseEntries = width + 21;
  const int32_t noiseStart = (state_.noiseIndex % noiseEntries + noiseEntries) % noiseEntries;
  const int16_t* const __restrict noise = tables_.noiseRun() + noiseStart;

  const auto valueOf = DiffusionTables::valueOf;
  intptr_t valueC = valueOf(state_.carried[0]), valueM = valueOf(state_.carried[1]);
  intptr_t valueY = valueOf(state_.carried[2]), valueK = valueOf(state_.carried[3]);

  // Dot bits of the plane byte being visited, ink k in bits 8k..8k+7, each
  // pixel's bit shifted in from the side the scan comes from.
  uint32_t bits = 0;
  const auto diffuse = [&](intptr_t inkLevel, intptr_t n, intptr_t& value) {
    value = inkValue<kHoldValues>(inkLevel, n, outcome, value);
    return &outcome[value];
  };
  const PlaneBytes planeBytes(planes);

  NextLine nextLine(next, first, kStep);
  int32_t x = first;
  for (int32_t k = 0;; ++k, x += kStep) {
    const uint32_t cell = loadCell(current + 4 * x);
    uint32_t dots = 0;
    if (cell == 0) {
      valueC = valueM = valueY = valueK = 0;
      nextLine.pass(x);
    } else {
      const intptr_t n = noise[k];
      const Outcome* const outcomes[4] = {
          diffuse(inkLevel<kCyan>(level, cell), n, valueC),
          diffuse(inkLevel<kMagenta>(level, cell), n, valueM),
          diffuse(inkLevel<kYellow>(level, cell), n, valueY),
          diffuse(inkLevel<kBlack>(level, cell), n, valueK),
      };
      dots = dotsOf(valueC, valueM, valueY, valueK);
      nextLine.add(x, outcomes);
    }
    if constexpr (kReverse) {
      bits = bits >> 1 | dots << 7;
    } else {
      bits = bits << 1 | dots;
    }
    if (k == visits - 1) break;
    if ((x & 7) == (kReverse ? 0 : 7)) {
      planeBytes.store(x, bits);
      bits = 0;
    }
  }
  // The last byte: its bits moved to the places of their pixels.
  if constexpr (kReverse) {
    planeBytes.store(x, bits >> 1 & 0x7F7F7F7Fu);
  } else {
    const auto shift = static_cast<unsigned>(7 - (x & 7));
    planeBytes.store(x, bits << shift);
  }
  nextLine.finish(last);

  state_.noiseIndex = static_cast<int16_t>((noiseStart + visits) % noiseEntries);
  const int16_t* const errors = tables_.errors();
  state_.carried = {errors[valueC], errors[valueM], errors[valueY], errors[valueK]};
}

}  // namespace halftone
