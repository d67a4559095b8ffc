/*
 * Decides whether a raster page header describes a page that can be printed, and turns one that
 * can into a PageShape. checkRasterPage runs its tests in order, pixel layout, resolution, whole
 * page, printed area, paper width, and returns the first reason that applies. An empty string
 * means accepted. pageLengthRefusal is a separate test that checkRasterPage does not call. Nothing
 * here keeps state.
 */
#include "printerapp/raster_pages.h"

#include <optional>

#include "printerapp/print_settings.h"

namespace printerapp {
namespace {

std::optional<PixelFormat> pixelFormat(const cups_page_header2_t& header) {
  if (header.cupsBitsPerColor != 8 || rasterEnumValue(header.cupsColorOrder) != CUPS_ORDER_CHUNKED) return std::nullopt;
  PixelFormat format;
  switch (rasterEnumValue(header.cupsColorSpace)) {
    case CUPS_CSPACE_CMYK: format = PixelFormat::kCmyk; break;
    case CUPS_CSPACE_SRGB:
    case CUPS_CSPACE_RGB:
    case CUPS_CSPACE_ADOBERGB: format = PixelFormat::kRgb; break;
    case CUPS_CSPACE_SW:
    case CUPS_CSPACE_W: format = PixelFormat::kGray; break;
    case CUPS_CSPACE_K: format = PixelFormat::kBlack; break;
    default: return std::nullopt;
  }
  if (header.cupsBitsPerPixel != 8 * bytesPerPixel(format)) return std::nullopt;
  // Multiplied in 64 bits: a width of 0x40000000 at 4 bytes a pixel would wrap to 0 in 32 bits and
  // match a line size of 0.
  if (static_cast<uint64_t>(header.cupsBytesPerLine) != static_cast<uint64_t>(header.cupsWidth) * bytesPerPixel(format))
    return std::nullopt;
  return format;
}

}  // namespace

std::string checkRasterPage(const cups_page_header2_t& header, int16_t quality, int32_t paperWidth, PageShape& shape) {
  const auto format = pixelFormat(header);
  if (!format) {
    return "the page has pixels of " + std::to_string(header.cupsBitsPerPixel) + " bits in colour space " +
           std::to_string(rasterEnumValue(header.cupsColorSpace)) + ": the printer takes 8-bit CMYK, RGB and gray";
  }
  const unsigned across = header.HWResolution[0], down = header.HWResolution[1];
  // The bound of 1000 comes first, so the casts to int here and to int16_t below keep the value.
  if (across > 1000 || down > 1000 || !isPrinterResolution(static_cast<int>(across), static_cast<int>(down))) {
    return "the page is at " + std::to_string(across) + "x" + std::to_string(down) +
           " dpi: the printer takes 75, 150 or 300 dpi";
  }
  if (auto why = pageSizeRefusal(header.cupsWidth, header.cupsHeight, quality); !why.empty()) {
    // Lowers the first letter to match the other reasons; this arithmetic needs a capital A to Z
    // there.
    why[0] = static_cast<char>(why[0] - 'A' + 'a');
    return why;
  }
  const auto resolution = static_cast<int16_t>(across);
  const PageArea area =
      printedArea(static_cast<int32_t>(header.cupsWidth), static_cast<int32_t>(header.cupsHeight), resolution);
  if (area.width < 1 || area.height < 1)
    return "the page is " + std::to_string(header.cupsWidth) + " x " + std::to_string(header.cupsHeight) +
           " dots: nothing is left inside the printer's margins of " + std::to_string(area.left) + " dots";
  if (auto why = pageSizeRefusal(area.width, area.height, quality); !why.empty()) {
    why[0] = static_cast<char>(why[0] - 'A' + 'a');
    return why;
  }
  if (auto why = paperWidthRefusal(area.width, resolution, paperWidth); !why.empty()) {
    why[0] = static_cast<char>(why[0] - 'A' + 'a');
    return why;
  }
  // Written only once every test has passed, so a refusal leaves the caller's shape as it was.
  shape.format = *format;
  shape.width = static_cast<int32_t>(header.cupsWidth);
  shape.height = static_cast<int32_t>(header.cupsHeight);
  shape.resolution = resolution;
  shape.area = area;
  return {};
}

std::string pageLengthRefusal(uint32_t lines, uint32_t dpi, int32_t longestPaper) {
  // Without a resolution or a paper length there is no limit; this also keeps dpi from being a
  // zero divisor below.
  if (dpi == 0 || longestPaper <= 0) return {};
  // Hundredths of millimetres at `dpi`: 2540 of them an inch.
  const uint64_t mostLines = (static_cast<uint64_t>(longestPaper) * dpi + 2539) / 2540;
  if (lines <= mostLines) return {};
  // Rounds to the nearest inch: 1269 gives 0, 1270 gives 1.
  const auto inches = [](uint64_t hundredthsOfMm) { return std::to_string((hundredthsOfMm + 1270) / 2540); };
  return "the page is " + std::to_string(lines) + " lines long (" + inches(uint64_t{lines} * 2540 / dpi) +
         " inches at " + std::to_string(dpi) + " dpi): the printer's longest paper is " +
         inches(static_cast<uint64_t>(longestPaper)) + " inches";
}

}  // namespace printerapp
