#include "converter/halftone/tone_tables.h"

#include <cmath>

#include "helpers/number_text.h"

// All of this is single-precision arithmetic whose results are compared
// byte for byte; the library is built without floating-point contraction.

namespace halftone {
namespace {

// A level divided by the brightness, rounded (halves to even) and held in 0..255.
int16_t brightenedLevel(int16_t level, float brightness) {
  const float rounded = std::nearbyint(static_cast<float>(level) / brightness);
  if (rounded >= 255.0f) return 255;
  if (rounded > 0.0f) return static_cast<int16_t>(rounded);
  return 0;  // also for a NaN
}

}  // namespace

ToneTables buildToneTables(float gamma, float brightness, int32_t outputWidth, const ColorTable& table) {
  ToneTables tables;
  const float divisor = 16.0f * gamma;

  for (int ink = 0; ink < kInkCount; ++ink) {
    for (int input = 0; input < 256; ++input) {
      tables.inkLevels.levels[static_cast<size_t>(ink)][static_cast<size_t>(input)] =
          brightenedLevel(table.level(ink, input), brightness);
    }
  }

  const int32_t noiseEntries = noiseLength(outputWidth);
  tables.noise.assign(static_cast<size_t>(noiseEntries), 0);
  NoiseGenerator generator;
  for (int32_t i = 1; i < noiseEntries; ++i) {
    const float scaled = generator.next() * 27.0f;
    const float shifted = scaled - 13.0f;
    tables.noise[static_cast<size_t>(i)] = static_cast<int16_t>(std::floor(shifted));
  }

  for (int error = ErrorWeightTable::kMinError; error <= ErrorWeightTable::kMaxError; ++error) {
    for (int n = 0; n < 4; ++n) {
      const float share = static_cast<float>(kNeighbourWeights[static_cast<size_t>(n)] * error) / divisor;
      tables.errorWeights.shares[static_cast<size_t>(error - ErrorWeightTable::kMinError)][static_cast<size_t>(n)] =
          helpers::roundToInt16(static_cast<double>(share));
    }
  }
  return tables;
}

}  // namespace halftone
