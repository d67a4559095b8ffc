#pragma once
// What the printer application makes of a raster page header (PWG or
// Apple raster, as libcups reads it): the pixel format and size of the
// page's lines, or why the printers cannot print it.
#include <cups/raster.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "printerapp/pixel_lines.h"
#include "printerapp/print_settings.h"

namespace printerapp {

// The number in an enumerated field of a header as it came: a client's
// header may hold any number there, which the enumeration need not have.
template <typename Enum>
unsigned rasterEnumValue(const Enum& field) {
  static_assert(sizeof(Enum) == sizeof(unsigned));
  unsigned value;
  std::memcpy(&value, &field, sizeof value);
  return value;
}

struct PageShape {
  PixelFormat format = PixelFormat::kCmyk;
  int32_t width = 0, height = 0;  // dots, lines
  int16_t resolution = 300;       // dots per inch, across and down
  PageArea area;                  // what is printed: the page less its margins
};

// "" and the page's shape when the header describes a page the printers
// take: 8-bit CMYK, RGB (sRGB, device, Adobe), gray or black in chunky
// order, whole bytes per line, 75, 150 or 300 dpi the same both ways, and
// a printed part (the page less the printers' margins) that the
// converter's lines hold (with `quality` row repetitions) and that fits
// paper `paperWidth` wide. Otherwise why not.
std::string checkRasterPage(const cups_page_header2_t& header, int16_t quality, int32_t paperWidth, PageShape& shape);

// "" when a page of `lines` lines at `dpi` fits on the printer's longest
// paper (`longestPaper` in hundredths of millimetres, PWG's unit), else
// why not: a header may claim any length, and such a page is refused
// before any of its lines is read.
std::string pageLengthRefusal(uint32_t lines, uint32_t dpi, int32_t longestPaper);

}  // namespace printerapp
