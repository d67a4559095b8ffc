#pragma once
// The canvas's 8 x 14 font: 256 glyphs in code page 437 order, 14 rows each,
// bit 7 the leftmost pixel. Made at build time from the Linux console fonts
// by tools/make_font8x14.
#include <cstdint>

namespace platform {

extern const uint8_t kFont8x14[256][14];
// The console font most glyphs come from, and how many of the 256 codes
// have a real glyph (the rest show a replacement box).
extern const char* const kFont8x14Source;
extern const int kFont8x14Coverage;

}  // namespace platform
