#pragma once
// PCL pieces both printer families share.
#include <cstdint>
#include <string>
#include <string_view>

namespace printer {

constexpr char kEsc = '\x1B';

// ESC*r<width>S ESC*r<length>T ESC*b0M ESC*t<resolution>R ESC*r<start>A:
// raster width and height, unencoded rows, resolution, start of graphics
// (1 at the current position, 0 at the left edge).
std::string rasterSetUp(int32_t rasterWidth, int32_t imageLength, int16_t resolution, int start);

}  // namespace printer
