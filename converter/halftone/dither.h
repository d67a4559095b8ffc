#pragma once
// Serpentine error diffusion with noise: one scanline of CMYK bytes becomes
// four one-bit ink planes. The row below receives its error shares straight
// into its ink bytes, so no error buffer is needed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "converter/halftone/cmyk_line.h"
#include "converter/halftone/tone_tables.h"

namespace halftone {

// What the per-pixel loops look up, worked out once per job from the tone
// tables and shared by every loop of the job (read only). A loop holds each
// ink's value v = level + carried share + noise as the address of v's
// outcome, so that the chain from pixel to pixel is one load and two
// additions: the levels are held as the addresses of their values, the
// noise and the shares for the next pixel scaled by the outcomes' size.
// For every v from kMinValue to kMaxValue the outcome gives its error e (0
// in the dead zone |v| <= 9, v - 255 for a dot above 128, v otherwise; held
// in -128..128), the share of e for the next pixel, and the shares for the
// cells behind, below and ahead in the next line as the bytes a saturating
// add and a saturating subtract apply (a share beyond a byte does to a
// byte what a share of 255 does), after the dot's flag, once for each
// direction of the scan. Values beyond the ends give the same e as the ends.
class DiffusionTables {
 public:
  static constexpr int kMinValue = -128, kMaxValue = 384;
  // Values and carried errors of at most this size (either sign) carry no error.
  static constexpr int kDeadZone = 9;
  static constexpr bool inDeadZone(int v) { return v >= -kDeadZone && v <= kDeadZone; }
  static constexpr int kValueScale = 32;
  // Bytes to add and to take: the dot's flag (0 in `down`), then the
  // cells behind, below and ahead.
  struct Shares {
    std::array<uint8_t, 4> up, down;
  };
  struct alignas(32) Outcome {
    Shares forward;  // dot's flag 1
    int64_t next;    // the share for the next pixel, scaled
    Shares reverse;  // dot's flag 0x80
    int64_t unused;
    template <bool kReverse>
    const Shares& shares() const {
      return kReverse ? reverse : forward;
    }
  };
  static_assert(sizeof(Outcome) == kValueScale);
  // The dot's flag of a row scanned left to right (1) and right to left
  // (0x80): the dots of a pixel, ink k in byte k, shifted in from the side
  // the scan comes from, make a plane byte in each byte.
  static constexpr uint8_t kDotFlag = 0x01, kReverseDotFlag = 0x80;

  // Pre: tables built for this width; width 0..kMaxLineWidth.
  DiffusionTables(const ToneTables& tables, int32_t width);
  DiffusionTables(const DiffusionTables&) = delete;
  DiffusionTables& operator=(const DiffusionTables&) = delete;

  int32_t width() const { return width_; }
  const ToneTables& tones() const { return tones_; }
  // The value v (kMinValue..kMaxValue) as a loop holds it, and back.
  intptr_t value(int v) const { return base_ + kValueScale * (v - kMinValue); }
  int plainValue(intptr_t value) const { return static_cast<int>((value - base_) / kValueScale) + kMinValue; }
  static const Outcome* outcome(intptr_t value) { return reinterpret_cast<const Outcome*>(value); }
  // Ink k's level of input s, as a value, at entry 256 k + s.
  const intptr_t* levels() const { return levels_.data(); }
  // The error of a value.
  int16_t errorOf(intptr_t value) const { return errors_[static_cast<size_t>(plainValue(value) - kMinValue)]; }
  // Entries 0 .. 2 (W + 21) - 1: the noise table twice over, scaled.
  const int32_t* noiseRun() const { return noiseRun_.data(); }
  // The noise table's entries, W + 21: the noise index wraps after W + 20.
  int32_t noiseEntries() const { return noiseLength(width_); }
  // A noise index (any value) as the entry it stands for, modulo the entries.
  int32_t noiseEntry(int32_t index) const { return (index % noiseEntries() + noiseEntries()) % noiseEntries(); }
  // The noise of a row whose first visit takes entry `index`: entry k is
  // the noise of its k-th visit.
  const int32_t* rowNoise(int32_t index) const { return noiseRun_.data() + noiseEntry(index); }
  // The noise index at the first visit of a job's row `row` (0-based): each
  // row before it moved it on by its W - 1 visits.
  int32_t noiseIndexOfRow(uint32_t row) const {
    return static_cast<int32_t>(static_cast<uint64_t>(row) * static_cast<uint64_t>(std::max(width_ - 1, 0)) %
                                static_cast<uint64_t>(noiseEntries()));
  }
  // Whether some level + share + noise can fall outside kMinValue..kMaxValue;
  // only with gamma below 0.49 does it, and then values are held at the ends.
  bool valuesCanLeaveTable() const { return valuesCanLeaveTable_; }

  // The value that stands for a carried error e, whose error is e: e
  // itself where that is not in the dead zone, else e + 255 (a dot with
  // error e), 0 for 0.
  intptr_t valueOf(int16_t carried) const;
  // The value a pixel's value carries into the next row's first pixel:
  // that of its error.
  intptr_t carriedValue(intptr_t value) const { return valueOf(errorOf(value)); }

 private:
  const ToneTables& tones_;
  int32_t width_;
  bool valuesCanLeaveTable_ = false;
  std::vector<Outcome> outcomes_;  // by v - kMinValue
  intptr_t base_ = 0;              // the address of the first
  std::vector<int16_t> errors_;    // e, by v - kMinValue
  std::vector<intptr_t> levels_;
  std::vector<int32_t> noiseRun_;
};

// The serpentine: every third row of a job runs right to left, counting
// the rows from the first (0-based: rows 2, 5, 8, ...).
constexpr bool runsRightToLeft(uint32_t row) { return row % 3 == 2; }

// Kept for the whole job, never reset between rows.
struct DitherState {
  int16_t rowCounter = 0;                    // the rows dithered, modulo 3 (runsRightToLeft)
  std::array<int16_t, kInkCount> carried{};  // error of the last pixel visited, per ink
  int16_t noiseIndex = 0;                    // runs on across rows, wraps after W + 20
};

class Ditherer {
 public:
  // Both give the same bytes; the portable one needs no vector unit.
  enum class Loop { kFastest, kPortable };

  // Pre: tables built for this width; width 0..kMaxLineWidth. The tables
  // must outlive the ditherer.
  Ditherer(const ToneTables& tables, int32_t width, Loop loop = Loop::kFastest);

  // Dithers `current` into `planes` (C, M, Y, K; ceil(W / 8) bytes each),
  // adds the error shares for the row below into `next`, then copies `next`
  // into `current`. Cells 1..W-1 are visited; pixel 0 never gets a dot.
  // Errors are held in -128..128 before their shares are looked up (they
  // leave that range only for gamma below 0.49).
  // Pre: both lines and the planes have this ditherer's width.
  void ditherRow(CmykLine& current, CmykLine& next, PlaneRows& planes);
  // ditherRow without the hand-over: the caller makes `next` the current
  // line itself (by swapping the two buffers, which saves the block copy).
  void diffuseRow(const CmykLine& current, CmykLine& next, PlaneRows& planes);

  const DitherState& state() const { return state_; }
  DitherState& state() { return state_; }

 private:
  using Outcome = DiffusionTables::Outcome;
  static constexpr int kMinValue = DiffusionTables::kMinValue, kMaxValue = DiffusionTables::kMaxValue;

  template <bool kReverse, bool kHoldValues, bool kFast>
  void scanRow(const uint8_t* current, uint8_t* next, PlaneRows& planes);
  template <bool kFast>
  void scanRow(bool reverse, const uint8_t* current, uint8_t* next, PlaneRows& planes);

  DiffusionTables tables_;
  Loop loop_;
  DitherState state_;
};

}  // namespace halftone
