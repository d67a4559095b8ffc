#pragma once
// The diffusion's run over the pixels of a row, the same code for the
// serial row loop (Ditherer) and the threads' stretches (ParallelDitherer):
// each pixel's value per ink from its level, its noise and the share that
// the pixel visited before hands on; its dots into the four planes; its
// shares into the next line.
#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The four inks' values of a pixel (0 for all after a white pixel).
struct InkValues {
  intptr_t c = 0, m = 0, y = 0, k = 0;
  bool operator==(const InkValues&) const = default;
};
inline uint32_t dotsOf(const InkValues& v) { return dotsOf(v.c, v.m, v.y, v.k); }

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

// Visits the pixels first, first + step, ..., last of a row (step -1 when
// kReverse), each from the values of the pixel visited before it
// (`values`, which then holds those of `last`): its dots go into the plane
// bytes, whole bytes for the pixels visited (a bit of a pixel not visited
// is 0), and its shares into `nextLine` (made at `first`, finished by the
// caller at `last`). noise[k] is the noise of the k-th pixel visited.
// visited(k, c, m, y, black) sees the k-th pixel's values.
template <bool kReverse, bool kHoldValues, typename NextLine, typename Visited>
[[gnu::always_inline]] inline void runPixels(const DiffusionTables& tables, const uint8_t* __restrict current,
                                             NextLine& nextLine, const PlaneBytes& planeBytes, int32_t first,
                                             int32_t last, const int16_t* __restrict noise, InkValues& values,
                                             Visited&& visited) {
  using Outcome = DiffusionTables::Outcome;
  constexpr int32_t kStep = kReverse ? -1 : 1;
  // Locals, so that the byte stores below cannot be taken to change them.
  const int16_t* const __restrict level = tables.tones().inkLevels.levels[0].data();  // 256 per ink
  const Outcome* const __restrict outcome = tables.outcomes();
  // Per ink the state is the value of the last pixel; the chain from pixel
  // to pixel is one load (the share of v for the next pixel) and one addition.
  intptr_t valueC = values.c, valueM = values.m, valueY = values.y, valueK = values.k;
  const auto diffuse = [&](intptr_t inkLevel, intptr_t n, intptr_t& value) {
    value = inkValue<kHoldValues>(inkLevel, n, outcome, value);
    return &outcome[value];
  };

  // Dot bits of the plane byte being visited, ink k in bits 8k..8k+7, each
  // pixel's bit shifted in from the side the scan comes from.
  uint32_t bits = 0;
  const int32_t visits = kStep * (last - first) + 1;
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
    visited(k, valueC, valueM, valueY, valueK);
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
    const auto shift = static_cast<unsigned>(x & 7);
    planeBytes.store(x, bits >> shift & (0xFFu >> shift) * 0x01010101u);
  } else {
    planeBytes.store(x, bits << (7 - (x & 7)));
  }
  values = {valueC, valueM, valueY, valueK};
}

}  // namespace halftone
