#pragma once
// Serpentine error diffusion with noise: one scanline of CMYK bytes becomes
// four one-bit ink planes. The row below receives its error shares straight
// into its ink bytes, so no error buffer is needed.
#include <array>
#include <cstdint>

#include "converter/halftone/cmyk_line.h"
#include "converter/halftone/tone_tables.h"

namespace halftone {

// Kept for the whole job, never reset between rows.
struct DitherState {
  int16_t rowCounter = 0;                    // every third row runs right to left
  std::array<int16_t, kInkCount> carried{};  // error of the last pixel visited, per ink
  int16_t noiseIndex = 0;                    // runs on across rows, wraps after W + 20
};

class Ditherer {
 public:
  // Pre: tables built for this width; width 0..kMaxLineWidth.
  Ditherer(const ToneTables& tables, int32_t width);

  // Dithers `current` into `planes` (C, M, Y, K; ceil(W / 8) bytes each),
  // adds the error shares for the row below into `next`, then copies `next`
  // into `current`. Cells 1..W-1 are visited; pixel 0 never gets a dot.
  // Errors are held in -128..128 before their shares are looked up (they
  // leave that range only for gamma below 0.49).
  // Pre: both lines and the planes have this ditherer's width.
  void ditherRow(CmykLine& current, CmykLine& next, PlaneRows& planes);

  const DitherState& state() const { return state_; }
  DitherState& state() { return state_; }

 private:
  template <bool kReverse>
  void scanRow(const uint8_t* current, uint8_t* next, PlaneRows& planes);

  const ToneTables& tables_;
  int32_t width_;
  DitherState state_;
};

}  // namespace halftone
