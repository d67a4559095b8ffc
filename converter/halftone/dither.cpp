#include "converter/halftone/dither.h"

#include <algorithm>
#include <cassert>

#include "converter/halftone/pixel_step.h"

namespace halftone {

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

// Flattened: the row's run inlined here keeps its state in registers
// (measured: a white row a fifth faster than with the run a call away).
[[gnu::flatten]] void Ditherer::diffuseRow(const CmykLine& current, CmykLine& next, PlaneRows& planes) {
  assert(current.width() == tables_.width() && next.width() == tables_.width());
  assert(planes.bytesPerPlane() == static_cast<size_t>((tables_.width() + 7) / 8));

  const bool reverse = runsRightToLeft(static_cast<uint32_t>(state_.rowCounter));
  state_.rowCounter = static_cast<int16_t>(reverse ? 0 : state_.rowCounter + 1);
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

// The row's run: cells 1 .. W - 1, the noise and the carried errors going
// on from the row before.
template <bool kReverse, bool kHoldValues, typename NextLine>
void Ditherer::scanRow(const uint8_t* __restrict current, uint8_t* __restrict next, PlaneRows& planes) {
  const int32_t width = tables_.width();
  if (width < 2) return;
  constexpr int32_t kStep = kReverse ? -1 : 1;
  const int32_t first = kReverse ? width - 1 : 1;
  const int32_t last = kReverse ? 1 : width - 1;
  const int32_t visits = width - 1;

  const int32_t noiseStart = tables_.noiseEntry(state_.noiseIndex);
  const auto valueOf = DiffusionTables::valueOf;
  InkValues values{valueOf(state_.carried[0]), valueOf(state_.carried[1]), valueOf(state_.carried[2]),
                   valueOf(state_.carried[3])};
  NextLine nextLine(next, first, kStep);
  runPixels<kReverse, kHoldValues>(tables_, current, nextLine, PlaneBytes(planes), first, last,
                                   tables_.rowNoise(noiseStart), values,
                                   [](int32_t, intptr_t, intptr_t, intptr_t, intptr_t) {});
  nextLine.finish(last);

  state_.noiseIndex = static_cast<int16_t>((noiseStart + visits) % tables_.noiseEntries());
  const int16_t* const errors = tables_.errors();
  state_.carried = {errors[values.c], errors[values.m], errors[values.y], errors[values.k]};
}

}  // namespace halftone
