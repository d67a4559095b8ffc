/*
 * Replaces out-of-range settings and passes others through, a NaN brightness or gamma included, as
 * it fails these comparisons.
 */
#include "converter/rules/switch_limits.h"

namespace rules {

int16_t limitedQuality(int16_t quality) { return quality < 1 ? int16_t{1} : quality; }

float limitedBrightness(float brightness) { return brightness <= 0.0f ? 1.0f : brightness; }

float limitedGamma(float gamma) {
  if (gamma == 0.0f) return 1.0f;
  return gamma > 4.0f ? 4.0f : gamma;
}

}  // namespace rules
