#pragma once
// The look-up tables built once per job so that the dithering loop needs
// neither floating point nor random numbers: ink levels (colour table and
// brightness), error shares (gamma, the strength of the diffusion) and noise.
#include <array>
#include <cstdint>
#include <vector>

#include "converter/halftone/cmyk_line.h"
#include "converter/halftone/color_table.h"

namespace halftone {

// Level entering the diffusion, per ink and input sample value; 0..255.
struct InkLevelTable {
  std::array<std::array<int16_t, 256>, kInkCount> levels{};
  int16_t operator()(int ink, int input) const { return levels[static_cast<size_t>(ink)][static_cast<size_t>(input)]; }
};

// The four neighbours of a pixel that share its error, named in the
// direction of the scan, with their weights in sixteenths.
enum Neighbour : int { kNextPixel = 0, kBehindBelow = 1, kBelow = 2, kAheadBelow = 3 };
constexpr std::array<int, 4> kNeighbourWeights = {7, 3, 5, 1};

// Share of an error e = -128..128 for each neighbour: weight x e / (16 x gamma).
struct ErrorWeightTable {
  static constexpr int kMinError = -128, kMaxError = 128;
  std::array<std::array<int16_t, 4>, kMaxError - kMinError + 1> shares{};
  int16_t operator()(int error, int neighbour) const {
    return shares[static_cast<size_t>(error - kMinError)][static_cast<size_t>(neighbour)];
  }
};

// Entry 0 is 0, entries 1 .. W + 20 lie in -13..13.
using NoiseTable = std::vector<int16_t>;
// The noise table's length for a line of `width` dots (a negative width
// counts as 0): W + 21, so that the noise runs on past a row's end.
constexpr int32_t noiseLength(int32_t width) { return (width > 0 ? width : 0) + 21; }

struct ToneTables {
  InkLevelTable inkLevels;
  ErrorWeightTable errorWeights;
  NoiseTable noise;
};

// The 24-bit linear congruential generator of the noise. It starts from the
// same state in every run, so equal jobs give equal printer data.
class NoiseGenerator {
 public:
  static constexpr uint32_t kSeed = 0x050000;
  // x := (0xFD43FD x + 0xC39EC3) mod 2^24; returns x / 2^24, in [0, 1).
  float next() {
    state_ = (0xFD43FDu * state_ + 0xC39EC3u) & 0xFFFFFFu;
    return static_cast<float>(state_) / 16777216.0f;
  }
  uint32_t state() const { return state_; }

 private:
  uint32_t state_ = kSeed;
};

// Builds the three tables for a job: gamma G and brightness B as the options
// hold them (G not 0, B above 0), the output width W in dots, and the
// colour table settled by loadColorTable (the identity when none is used).
// The noise comes from a generator in its start state. Shares that would
// leave the 16-bit range (|G| below about 0.0017) are held at its ends.
ToneTables buildToneTables(float gamma, float brightness, int32_t outputWidth, const ColorTable& table);

}  // namespace halftone
