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

// v = level + noise + the share for the next pixel of the value visited
// before, as a value; held in the table's range when the tables say it can
// leave it.
template <bool kHoldValues>
[[gnu::always_inline]] inline intptr_t inkValue(const DiffusionTables& tables, intptr_t level, intptr_t noise,
                                                intptr_t before) {
  intptr_t v = level + noise + DiffusionTables::outcome(before)->next;
  if constexpr (kHoldValues)
    v = std::clamp(v, tables.value(DiffusionTables::kMinValue), tables.value(DiffusionTables::kMaxValue));
  return v;
}

// The four inks' values of a pixel (as the tables hold them).
struct InkValues {
  intptr_t c = 0, m = 0, y = 0, k = 0;
  bool operator==(const InkValues&) const = default;
};

// The values of a white pixel: 0 for all four inks.
inline InkValues whiteValues(const DiffusionTables& tables) {
  const intptr_t zero = tables.value(0);
  return {zero, zero, zero, zero};
}

// The diffusion's step at one pixel: the four values of the pixel from
// those of the pixel visited before it. A white pixel sets all four to 0.
template <bool kHoldValues>
[[gnu::always_inline]] inline InkValues stepPixel(const DiffusionTables& tables, uint32_t cell, intptr_t noise,
                                                  const InkValues& before) {
  if (cell == 0) return whiteValues(tables);
  const intptr_t* const level = tables.levels();
  return InkValues{inkValue<kHoldValues>(tables, level[cell & 0xFF], noise, before.c),
                   inkValue<kHoldValues>(tables, level[256 + (cell >> 8 & 0xFF)], noise, before.m),
                   inkValue<kHoldValues>(tables, level[512 + (cell >> 16 & 0xFF)], noise, before.y),
                   inkValue<kHoldValues>(tables, level[768 + (cell >> 24)], noise, before.k)};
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

// The next line's side of the diffusion, in the visiting order of a row
// (step -1 when kReverse): each visited pixel adds shares to the cells behind, below
// and ahead of it (each sum held in 0..255); a white pixel adds nothing.
// Before pixel x, take(x); then add(x, ...) when it is not white; then
// pass(x), after which the cell behind x is final; after the last pixel
// x, finish(x) stores the two cells still held.

// Straight on the bytes of the line.
template <bool kReverse>
class PortableNextLine {
 public:
  using Shares = DiffusionTables::Shares;
  PortableNextLine(uint8_t* next, int32_t /*first*/) : next_(next) {}
  void take(int32_t) {}
  // Returns the pixel's dot flags, ink k in byte k.
  uint32_t add(int32_t x, const Shares& c, const Shares& m, const Shares& y, const Shares& k) {
    constexpr int32_t kStep = kReverse ? -1 : 1;
    const Shares* const shares[4] = {&c, &m, &y, &k};
    uint8_t* const cells[3] = {next_ + 4 * (x - kStep), next_ + 4 * x, next_ + 4 * (x + kStep)};
    uint32_t dots = 0;
    for (size_t ink = 0; ink < 4; ++ink) {
      const Shares& s = *shares[ink];
      for (size_t n = 0; n < 3; ++n) {
        uint8_t& b = cells[n][ink];
        b = static_cast<uint8_t>(std::clamp(b + s.up[n + 1] - s.down[n + 1], 0, 255));
      }
      dots |= uint32_t{s.up[0]} << (8 * ink);
    }
    return dots;
  }
  void pass(int32_t) {}
  void finish(int32_t) {}

 private:
  uint8_t* next_;
};

#if defined(__SSE2__)
// The cells behind, below and ahead of the pixel are held in a register,
// lanes 1, 2 and 3 (lane 0 is spare), from the time the pixel takes the
// one ahead until no later pixel can touch them; each cell is loaded and
// stored once. A pixel's four outcomes, turned from rows of inks into
// columns of cells, give the bytes to add and to take in the same lanes,
// and the dot flags of the four inks in the spare lane.
template <bool kReverse>
class VectorNextLine {
 public:
  using Shares = DiffusionTables::Shares;
  static constexpr ptrdiff_t kStep = kReverse ? -1 : 1;
  VectorNextLine(uint8_t* next, int32_t first) : next_(next) {
    held_ = _mm_slli_si128(_mm_unpacklo_epi32(cell(first - kStep), cell(first)), 4);
  }
  void take(ptrdiff_t x) { held_ = _mm_or_si128(held_, _mm_slli_si128(cell(x + kStep), 12)); }
  uint32_t add(ptrdiff_t, const Shares& c, const Shares& m, const Shares& y, const Shares& k) {
    const __m128i cm = _mm_unpacklo_epi8(half(c), whole(m));
    const __m128i yk = _mm_unpacklo_epi8(half(y), whole(k));
    const __m128i up = _mm_unpacklo_epi16(cm, yk), down = _mm_unpackhi_epi16(cm, yk);
    held_ = _mm_subs_epu8(_mm_adds_epu8(held_, up), down);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(up));
  }
  void pass(ptrdiff_t x) {
    held_ = _mm_srli_si128(held_, 4);
    store(x - kStep, held_);
  }
  // After pass(x) of the last pixel x: the cells x and x + step are held.
  void finish(ptrdiff_t x) {
    store(x, _mm_srli_si128(held_, 4));
    store(x + kStep, _mm_srli_si128(held_, 8));
  }

 private:
  // Shares are 16-byte aligned (outcomes are 32 bytes, aligned on 32).
  static __m128i half(const Shares& s) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&s)); }
  static __m128i whole(const Shares& s) { return _mm_load_si128(reinterpret_cast<const __m128i*>(&s)); }
  __m128i cell(ptrdiff_t x) const { return _mm_cvtsi32_si128(static_cast<int>(loadCell(next_ + 4 * x))); }
  void store(ptrdiff_t x, __m128i lanes) {
    const auto bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(lanes));
    std::memcpy(next_ + 4 * x, &bytes, sizeof bytes);
  }

  uint8_t* next_;
  __m128i held_;
};
template <bool kReverse>
using FastNextLine = VectorNextLine<kReverse>;
#else
template <bool kReverse>
using FastNextLine = PortableNextLine<kReverse>;
#endif

// Visits the pixels first, first + step, ..., last of a row (step -1 when
// kReverse), each from the values of the pixel visited before it
// (`values`, which then holds those of `last`): its dots go into the plane
// bytes, whole bytes for the pixels visited (a bit of a pixel not visited
// is 0), and its shares into `nextLine` (made at `first`, finished by the
// caller at `last`). noise[k] is the scaled noise of the k-th pixel
// visited. visited(k, c, m, y, black) sees the k-th pixel's values.
//
// The pixels of a plane byte are visited in one block, unrolled, and their
// dots gathered into one word (ink k in byte k), each shifted in from the
// side the scan comes from.
template <bool kReverse, bool kHoldValues, typename NextLine, typename Visited>
[[gnu::always_inline]] inline void runPixels(const DiffusionTables& tables, const uint8_t* __restrict current,
                                             NextLine& nextLine, const PlaneBytes& planeBytes, int32_t first,
                                             int32_t last, const int32_t* __restrict noise, InkValues& values,
                                             Visited&& visited) {
  constexpr int32_t kStep = kReverse ? -1 : 1;
  // Locals, so that the byte stores below cannot be taken to change them.
  const intptr_t* const __restrict level = tables.levels();
  const auto shares = [](intptr_t v) -> const DiffusionTables::Shares& {
    return DiffusionTables::outcome(v)->template shares<kReverse>();
  };
  // Per ink the state is the value of the last pixel; the chain from pixel
  // to pixel is one load (the share of v for the next pixel) and two
  // additions.
  intptr_t valueC = values.c, valueM = values.m, valueY = values.y, valueK = values.k;
  const intptr_t zero = tables.value(0);
  uint32_t bits = 0;
  // Pixel x, its cell at p, its noise n, the k-th visit.
  const auto visit = [&](int32_t x, const uint8_t* p, intptr_t n, int32_t k) __attribute__((always_inline)) {
    nextLine.take(x);
    uint32_t dots = 0;
    if (__builtin_expect(loadCell(p) == 0, 0)) {
      valueC = valueM = valueY = valueK = zero;
    } else {
      valueC = inkValue<kHoldValues>(tables, level[p[0]], n, valueC);
      valueM = inkValue<kHoldValues>(tables, level[256 + p[1]], n, valueM);
      valueY = inkValue<kHoldValues>(tables, level[512 + p[2]], n, valueY);
      valueK = inkValue<kHoldValues>(tables, level[768 + p[3]], n, valueK);
      dots = nextLine.add(x, shares(valueC), shares(valueM), shares(valueY), shares(valueK));
    }
    nextLine.pass(x);
    visited(k, valueC, valueM, valueY, valueK);
    if constexpr (kReverse) {
      bits = bits >> 1 | dots;
    } else {
      bits = bits * 2 + dots;
    }
  };

  int32_t x = first, k = 0;
  for (;;) {
    // The pixels of this plane byte that the run visits: x .. end.
    const int32_t end = kReverse ? std::max(x & ~7, last) : std::min(x | 7, last);
    const int32_t count = kStep * (end - x) + 1;
    const uint8_t* const p = current + 4 * x;
    const int32_t* const n = noise + k;
    if (count == 8) {
#pragma GCC unroll 8
      for (int32_t j = 0; j < 8; ++j) visit(x + kStep * j, p + 4 * kStep * j, n[j], k + j);
      planeBytes.store(end, bits);
    } else {
      for (int32_t j = 0; j < count; ++j) visit(x + kStep * j, p + 4 * kStep * j, n[j], k + j);
      // The bits moved to the places of their pixels.
      if constexpr (kReverse) {
        const auto shift = static_cast<unsigned>(end & 7);
        planeBytes.store(end, bits >> shift & (0xFFu >> shift) * 0x01010101u);
      } else {
        planeBytes.store(end, bits << (7 - (end & 7)));
      }
    }
    bits = 0;
    k += count;
    if (end == last) break;
    x = end + kStep;
  }
  values = {valueC, valueM, valueY, valueK};
}

}  // namespace halftone
