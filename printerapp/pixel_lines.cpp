/*
 * Writes one line of pixels as ink cells, with a loop for each format and helpers that fill a
 * whole cell at a time. It allocates nothing and keeps no state, so the caller provides both
 * buffers.
 */
#include "printerapp/pixel_lines.h"

#include <algorithm>
#include <cstring>

namespace printerapp {
namespace {

// The darkness of an RGB pixel: the complement of its luma.
uint8_t rgbDarkness(unsigned r, unsigned g, unsigned b) {
  // The weights add up to 256 and the 128 rounds the division, so the luma stays within 0..255.
  // Pure red gives (77 * 255 + 128) / 256 = 77, a darkness of 178.
  return static_cast<uint8_t>(255 - (77 * r + 150 * g + 29 * b + 128) / 256);
}

void rgbToCmyk(const uint8_t* rgb, uint8_t* cell) {
  const uint8_t c = static_cast<uint8_t>(255 - rgb[0]);
  const uint8_t m = static_cast<uint8_t>(255 - rgb[1]);
  const uint8_t y = static_cast<uint8_t>(255 - rgb[2]);
  const uint8_t k = std::min({c, m, y});
  cell[0] = static_cast<uint8_t>(c - k);
  cell[1] = static_cast<uint8_t>(m - k);
  cell[2] = static_cast<uint8_t>(y - k);
  cell[3] = k;
}

void blackOnly(uint8_t* cell, unsigned k) {
  cell[0] = cell[1] = cell[2] = 0;
  cell[3] = static_cast<uint8_t>(std::min(k, 255u));
}

}  // namespace

void toCmykCells(PixelFormat format, bool monochrome, const uint8_t* pixels, size_t width, uint8_t* cells) {
  switch (format) {
    case PixelFormat::kCmyk:
      if (!monochrome) {
        // memcpy needs two separate buffers; of the CMYK branches, only the monochrome one can
        // convert in place.
        std::memcpy(cells, pixels, 4 * width);
        return;
      }
      for (size_t i = 0; i < width; ++i, pixels += 4, cells += 4) {
        const unsigned colour = rgbDarkness(255u - pixels[0], 255u - pixels[1], 255u - pixels[2]);
        // All four inks are read before the cell is written, which lets pixels and cells be the
        // same line. Inks 255, 0, 0, 10 give 77 + 10 = 87.
        blackOnly(cells, pixels[3] + colour);
      }
      return;
    case PixelFormat::kRgb:
      for (size_t i = 0; i < width; ++i, pixels += 3, cells += 4) {
        if (monochrome) {
          blackOnly(cells, rgbDarkness(pixels[0], pixels[1], pixels[2]));
        } else {
          rgbToCmyk(pixels, cells);
        }
      }
      return;
    case PixelFormat::kGray:
      for (size_t i = 0; i < width; ++i, ++pixels, cells += 4) blackOnly(cells, 255u - pixels[0]);
      return;
    case PixelFormat::kBlack:
      for (size_t i = 0; i < width; ++i, ++pixels, cells += 4) blackOnly(cells, pixels[0]);
      return;
  }
}

}  // namespace printerapp
