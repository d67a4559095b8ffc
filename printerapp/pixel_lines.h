#pragma once
// The pixels of a page line as the printer application receives them, and
// their conversion into the CMYK cells the converter prints (C, M, Y, K per
// pixel, 0 no ink .. 255 full ink).
//
// sRGB to CMYK is the plain subtractive conversion with full black
// generation and under-colour removal (the default of PostScript's
// setrgbcolor on a CMYK device): each ink starts as the complement of its
// colour (C = 255 - R, M = 255 - G, Y = 255 - B), black takes the part the
// three share (K = min(C, M, Y)), and that part is taken out of each
// (C - K, M - K, Y - K). The 8-bit values are used as they come, with no
// gamma or colour-profile correction: a colour table corrects the inks.
// Gray lines give black ink only (K = 255 - gray).
//
// Monochrome prints black ink only: an RGB pixel gives the complement of
// its luma, K = 255 - (77 R + 150 G + 29 B + 128) / 256; a CMYK pixel
// gives its black plus the luma darkness of its colour inks, held at 255.
#include <cstddef>
#include <cstdint>

#include "converter/halftone/line_source.h"

namespace printerapp {

// 8 bits per colour, pixels one after another.
enum class PixelFormat {
  kCmyk,   // C, M, Y, K: 0 no ink .. 255 full ink
  kRgb,    // R, G, B (sRGB, device RGB and Adobe RGB alike): 0 dark .. 255 light
  kGray,   // one value: 0 black .. 255 white
  kBlack,  // one value: 0 no ink .. 255 black
};

constexpr size_t bytesPerPixel(PixelFormat format) {
  return format == PixelFormat::kCmyk ? 4 : format == PixelFormat::kRgb ? 3 : 1;
}

// Converts `width` pixels into `width` CMYK cells (4 x width bytes).
void toCmykCells(PixelFormat format, bool monochrome, const uint8_t* pixels, size_t width, uint8_t* cells);

// The rows of a CMYK source in black ink only (print-color-mode=monochrome).
class MonochromeLines final : public halftone::LineSource {
 public:
  explicit MonochromeLines(halftone::LineSource& lines) : lines_(lines) {}
  size_t readRow(int32_t row, uint8_t* into, size_t bytes) override {
    const size_t got = lines_.readRow(row, into, bytes);
    toCmykCells(PixelFormat::kCmyk, true, into, got / 4, into);
    return got;
  }

 private:
  halftone::LineSource& lines_;
};

}  // namespace printerapp
