#pragma once
// The limits of a job's settings, applied to what the switches (or a print
// job's attributes) give: quality at least 1, a brightness of 0 or less
// becomes 1, gamma 0 becomes 1 and above 4 becomes 4 (a negative gamma stays).
#include <cstdint>

namespace rules {

int16_t limitedQuality(int16_t quality);
float limitedBrightness(float brightness);
float limitedGamma(float gamma);

}  // namespace rules
