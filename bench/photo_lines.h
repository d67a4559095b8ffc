#pragma once
// Photo-like CMYK lines for the benchmarks: smooth gradients with grain,
// dark and light areas, and a few white patches; and their dithered planes.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "converter/halftone/cmyk_line.h"
#include "converter/halftone/dither.h"
#include "converter/halftone/tone_tables.h"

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

// The dot planes of `count` photo-like lines, dithered at gamma and
// brightness 1 without a colour table (the row after the first `count`
// wraps around to the first line).
inline std::vector<halftone::PlaneRows> ditheredRows(int32_t width, int count) {
  const auto lines = photoLines(width, count);
  const halftone::ToneTables tables = halftone::buildToneTables(1.0f, 1.0f, width, halftone::ColorTable::identity());
  halftone::Ditherer ditherer(tables, width);
  halftone::CmykLine current(width), next(width);
  std::vector<halftone::PlaneRows> rows;
  for (int i = 0; i < count + 1; ++i) {
    halftone::PlaneRows planes((width + 7) / 8);
    next.copyFrom(lines[static_cast<size_t>(i % count)]);
    ditherer.ditherRow(current, next, planes);
    if (i > 0) rows.push_back(std::move(planes));
  }
  return rows;
}

}  // namespace bench
