/*
 * Works out the lookup tables for error diffusion and runs it one row at a time. diffuseRow takes
 * the scan direction from the row counter, then passes through two layers of scanRow: the outer
 * one turns run-time choices into template arguments, the inner one hands the pixels to runPixels.
 * The noise index and the carried errors go from row to row through state_, so a job's rows must
 * be dithered in order on one Ditherer.
 */
#include "converter/halftone/dither.h"

#include <algorithm>
#include <cassert>
#include <type_traits>

#include "converter/halftone/pixel_step.h"

namespace halftone {

DiffusionTables::DiffusionTables(const ToneTables& tables, int32_t width) : tones_(tables), width_(width) {
  const auto noiseEntries = static_cast<size_t>(noiseLength(width));
  assert(tables.noise.size() >= noiseEntries);
  // Two copies end to end let a row start at any entry and read straight on without a wrap test:
  // the last start, W + 20, plus W - 1 visits stays below 2 (W + 21).
  for (size_t i = 0; i < 2 * noiseEntries; ++i) noiseRun_.push_back(kValueScale * tables.noise[i % noiseEntries]);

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
  // Adding the separate extremes may report a sum that no pixel reaches, but it does not miss one
  // that leaves the table.
  valuesCanLeaveTable_ = lowLevel + lowShare + *lowNoise < kMinValue || highLevel + highShare + *highNoise > kMaxValue;

  // A signed share is split into a byte to add and a byte to take, one of them 0: +10 gives up 10
  // and down 0, -10 gives up 0 and down 10.
  const auto up = [](int share) { return static_cast<uint8_t>(std::clamp(share, 0, 255)); };
  const auto down = [](int share) { return static_cast<uint8_t>(std::clamp(-share, 0, 255)); };
  for (int v = kMinValue; v <= kMaxValue; ++v) {
    // v = 156 is a dot with error 156 - 255 = -99; v = 384 gives 129, which the clamp below brings
    // to 128.
    int error = v > 128 ? v - 255 : v;
    if (inDeadZone(v)) error = 0;
    error = std::clamp(error, ErrorWeightTable::kMinError, ErrorWeightTable::kMaxError);
    errors_.push_back(static_cast<int16_t>(error));
    const int behind = weights(error, kBehindBelow), below = weights(error, kBelow),
              ahead = weights(error, kAheadBelow);
    const bool dot = v > 128;
    const Shares shares{{0, up(behind), up(below), up(ahead)}, {0, down(behind), down(below), down(ahead)}};
    Outcome& outcome =
        outcomes_.emplace_back(Outcome{shares, int64_t{kValueScale} * weights(error, kNextPixel), shares, 0});
    outcome.forward.up[0] = dot ? kDotFlag : 0;
    outcome.reverse.up[0] = dot ? kReverseDotFlag : 0;
  }
  // Taken only once the last outcome is in, since a growing vector moves its storage. The levels
  // below are addresses made from base_, so they have to come after it.
  base_ = reinterpret_cast<intptr_t>(outcomes_.data());
  for (const auto& ink : tables.inkLevels.levels)
    for (const int16_t level : ink) levels_.push_back(value(level));
}

intptr_t DiffusionTables::valueOf(int16_t carried) const {
  const int e = std::clamp<int>(carried, ErrorWeightTable::kMinError, ErrorWeightTable::kMaxError);
  // A carried 5 becomes 260, whose error is 260 - 255 = 5; as plain 5 it would fall in the dead
  // zone and be lost. A carried 100 stays 100.
  return value(e == 0 ? 0 : inDeadZone(e) ? e + 255 : e);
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

  // Read before the counter moves on: it goes 0, 1, 2, 0, and the row that finds 2 runs right to
  // left.
  const bool reverse = runsRightToLeft(static_cast<uint32_t>(state_.rowCounter));
  state_.rowCounter = static_cast<int16_t>(reverse ? 0 : state_.rowCounter + 1);
  // The run writes every byte of the planes, whole bytes for the pixels it
  // visits; a line of fewer than two cells visits none.
  if (tables_.width() < 2) planes.clear();
  if (loop_ == Loop::kPortable) {
    scanRow<false>(reverse, current.data(), next.data(), planes);
  } else {
    scanRow<true>(reverse, current.data(), next.data(), planes);
  }
}

template <bool kFast>
void Ditherer::scanRow(bool reverse, const uint8_t* current, uint8_t* next, PlaneRows& planes) {
  if (reverse) {
    if (tables_.valuesCanLeaveTable()) scanRow<true, true, kFast>(current, next, planes);
    else scanRow<true, false, kFast>(current, next, planes);
  } else {
    if (tables_.valuesCanLeaveTable()) scanRow<false, true, kFast>(current, next, planes);
    else scanRow<false, false, kFast>(current, next, planes);
  }
}

// The row's run: cells 1 .. W - 1, the noise and the carried errors going
// on from the row before.
template <bool kReverse, bool kHoldValues, bool kFast>
void Ditherer::scanRow(const uint8_t* __restrict current, uint8_t* __restrict next, PlaneRows& planes) {
  const int32_t width = tables_.width();
  if (width < 2) return;
  const int32_t first = kReverse ? width - 1 : 1;
  const int32_t last = kReverse ? 1 : width - 1;
  const int32_t visits = width - 1;

  const int32_t noiseStart = tables_.noiseEntry(state_.noiseIndex);
  const auto valueOf = [this](int16_t carried) { return tables_.valueOf(carried); };
  InkValues values{valueOf(state_.carried[0]), valueOf(state_.carried[1]), valueOf(state_.carried[2]),
                   valueOf(state_.carried[3])};
  // next is passed twice, as the line written and as the base the shares are added to.
  std::conditional_t<kFast, FastNextLine<kReverse>, PortableNextLine<kReverse>> nextLine(next, next, first);
  runPixels<kReverse, kHoldValues>(tables_, current, nextLine, PlaneBytes(planes), first, last,
                                   tables_.rowNoise(noiseStart), values,
                                   [](int32_t, intptr_t, intptr_t, intptr_t, intptr_t) {});
  nextLine.finish(last);

  // With W = 10 there are 31 entries: a row starting at 27 makes 9 visits and leaves 36 % 31 = 5.
  state_.noiseIndex = static_cast<int16_t>((noiseStart + visits) % tables_.noiseEntries());
  // Kept as plain errors, not as addresses into this object's tables, so that a state can be set
  // from outside or go on in another Ditherer.
  state_.carried = {tables_.errorOf(values.c), tables_.errorOf(values.m), tables_.errorOf(values.y),
                    tables_.errorOf(values.k)};
}

}  // namespace halftone
