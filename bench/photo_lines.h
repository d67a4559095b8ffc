#pragma once
// Photo-like CMYK lines for the benchmarks: smooth gradients with grain,
// dark and light areas, and a few white patches.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "converter/halftone/cmyk_line.h"

namespace bench {

inline std::vector<halftone::CmykLine> photoLines(int32_t width, int count) {
  std::vector<halftone::CmykLine> lines;
  std::mt19937 random(1994);
  std::normal_distribution<float> grain(0.0f, 6.0f);
  for (int row = 0; row < count; ++row) {
    halftone::CmykLine line(width);
    for (int32_t x = 0; x < width; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(width);
      const float v = static_cast<float>(row) / static_cast<float>(count);
      if (std::abs(u - 0.7f) < 0.03f && v < 0.5f) continue;  // a white patch
      const auto ink = [&](float level) {
        return static_cast<uint8_t>(std::clamp(level + grain(random), 0.0f, 255.0f));
      };
      line.setCell(x, ink(128 + 100 * std::sin(6.0f * u + v)), ink(90 + 80 * std::cos(4.0f * u - 2 * v)),
                   ink(60 + 60 * std::sin(9.0f * u * v)), ink(std::max(0.0f, 200 * (u - 0.4f))));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace bench
