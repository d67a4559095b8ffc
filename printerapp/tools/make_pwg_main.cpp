// Turns a CMYK TIFF into the documents a client would send the printer
// application, for its tests: a PWG raster page (CMYK, sRGB or gray, at
// any resolution, truthful or lying about its size, cut short), or an sRGB
// PNG; and the CMYK TIFF of the pixels the printer application makes of
// sRGB ones, for Korvo to print the same.
//
//   make_pwg IN.tif OUT [--png] [--color cmyk|srgb|sgray] [--dpi N]
//            [--lines N] [--claim-width W] [--claim-height H] [--bits N]
//            [--pages N] [--space N] [--junk] [--margin N] [--converted-tiff OUT.tif [--page W H --at X Y]]
//
// --margin puts N blank pixels around the image on every side of the
// raster page, where the printers' margins cut them off again. --crop N
// writes OUT as the CMYK TIFF of the image less N pixels on every side
// (what the printers print of a page that size), and nothing else.
// --page and --at put the converted image on a blank page of W x H pixels
// with its top left corner at (X, Y), as a page on larger media holds it.
#include <cups/raster.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "converter/tiff/tiff_reader.h"
#include "platform/dos/host_file.h"
#include "printerapp/pixel_lines.h"

namespace {

// Rows lie top to bottom with no padding between them, so row y starts at byte 4 * width * y; the
// code below relies on that wherever it indexes pixels.
struct Image {
  int32_t width = 0, length = 0;
  std::vector<uint8_t> cmyk;  // 4 bytes a pixel
};

bool readImage(const char* path, Image& image) {
  auto file = platform::openHostFile(path, O_RDONLY, false);
  if (!file) return false;
  std::string report;
  const auto read = tiff::readTiff(*file, report);
  if (read.outcome != tiff::TiffOutcome::Ok || !tiff::isCmykLayout(read.info)) return false;
  image.width = read.info.imageWidth;
  image.length = read.info.imageLength;
  const int32_t first = tiff::firstStripOffset(*file, read.info);
  image.cmyk.assign(4 * static_cast<size_t>(image.width) * static_cast<size_t>(image.length), 0);
  for (int32_t row = 0; row < image.length; ++row)
    tiff::readSourceLine(*file, first, read.info.imageWidth, row,
                         image.cmyk.data() + 4 * static_cast<size_t>(image.width) * static_cast<size_t>(row));
  return true;
}

// The sum is capped at 255 before it is subtracted, so heavy ink ends at 0 and does not wrap
// round: ink 100 with black 50 gives 105, ink 200 with black 100 gives 0.
uint8_t complement(unsigned ink, unsigned black) { return static_cast<uint8_t>(255 - std::min(255u, ink + black)); }

// sRGB pixels of the CMYK ones: each colour the complement of its ink and the black.
std::vector<uint8_t> rgbOf(const Image& image) {
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i < image.cmyk.size(); i += 4) {
    const uint8_t* p = image.cmyk.data() + i;
    rgb.push_back(complement(p[0], p[3]));
    rgb.push_back(complement(p[1], p[3]));
    rgb.push_back(complement(p[2], p[3]));
  }
  return rgb;
}

// Integer luminance: the weights 77, 150 and 29 add up to 256 and the 128 rounds to nearest, so
// white (255, 255, 255) stays exactly 255 and pure red gives 77.
std::vector<uint8_t> grayOf(const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> gray;
  for (size_t i = 0; i < rgb.size(); i += 3)
    gray.push_back(static_cast<uint8_t>((77u * rgb[i] + 150u * rgb[i + 1] + 29u * rgb[i + 2] + 128) / 256));
  return gray;
}

// Appends the low bytes of the value, least significant first, as the "II" byte order requires:
// 300 in two bytes becomes 2C 01.
void put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An uncompressed little-endian CMYK TIFF in one strip.
bool writeTiff(const char* path, int32_t width, int32_t length, const std::vector<uint8_t>& cmyk) {
  std::vector<uint8_t> out{'I', 'I', 42, 0};
  // The offsets follow from the fixed layout: an 8-byte header, a 2-byte entry count, ten entries
  // of 12 bytes and a 4-byte link put the bit depths at 134 and the pixels at 142. A further entry
  // needs only the count changed.
  const uint32_t entries = 10, bitsAt = 8 + 2 + 12 * entries + 4, pixelsAt = bitsAt + 8;
  put(out, 8, 4);
  put(out, entries, 2);
  // Each row is tag, type (3 for 16 bits, 4 for 32 bits), count and value, in ascending tag order
  // as TIFF demands. The four bit depths do not fit into a value field of four bytes, so tag 258
  // holds their offset instead.
  const uint32_t table[entries][4] = {{256, 4, 1, static_cast<uint32_t>(width)},
                                      {257, 4, 1, static_cast<uint32_t>(length)},
                                      {258, 3, 4, bitsAt},
                                      {259, 3, 1, 1},
                                      {262, 3, 1, 5},
                                      {273, 4, 1, pixelsAt},
                                      {277, 3, 1, 4},
                                      {278, 4, 1, static_cast<uint32_t>(length)},
                                      {279, 4, 1, static_cast<uint32_t>(cmyk.size())},
                                      {284, 3, 1, 1}};
  for (const auto& e : table) {
    put(out, e[0], 2), put(out, e[1], 2), put(out, e[2], 4);
    // A single 16-bit value takes the first two bytes of the field and two zero bytes follow it,
    // which keeps every entry at the 12 bytes that bitsAt counts on.
    put(out, e[3], e[1] == 3 && e[2] == 1 ? 2 : 4);
    if (e[1] == 3 && e[2] == 1) put(out, 0, 2);
  }
  // A zero link says that no further directory follows.
  put(out, 0, 4);
  for (int i = 0; i < 4; ++i) put(out, 8, 2);
  out.insert(out.end(), cmyk.begin(), cmyk.end());
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose comes first in the expression, so the file is closed even after a short write, and an
  // error that shows only when the buffer is flushed still counts.
  return std::fclose(f) == 0 && ok;
}

bool writePng(const char* path, const Image& image, const std::vector<uint8_t>& rgb, int dpi) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error in the calls below by jumping back here with a nonzero value, so this
  // branch does the cleaning up for all of them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.length), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // PNG stores pixels per metre and an inch is 0.0254 m: 300 dpi becomes 3000000 / 254 = 11811,
  // rounded down.
  const auto perMetre = static_cast<png_uint_32>(dpi * 10000 / 254);
  // The resolution has to be set before png_write_info, which writes out the chunks that precede
  // the pixels.
  png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int32_t row = 0; row < image.length; ++row)
    png_write_row(png, rgb.data() + 3 * static_cast<size_t>(image.width) * static_cast<size_t>(row));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: make_pwg IN.tif OUT [--png] [--color cmyk|srgb|sgray] [--dpi N] [--lines N]\n"
                 "       [--claim-width W] [--claim-height H] [--bits N] [--pages N] [--converted-tiff OUT.tif]\n");
    return 2;
  }
  std::string color = "cmyk";
  int dpi = 300, pages = 1, bits = 8;
  long lines = -1, claimWidth = -1, claimHeight = -1;
  bool png = false, junk = false;
  long space = -1, margin = 0, crop = -1;
  const char* convertedTiff = nullptr;
  long pageWidth = 0, pageHeight = 0, atX = 0, atY = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--png") {
      png = true;
      continue;
    }
    if (arg == "--junk") {
      junk = true;
      continue;
    }
    ++i;
    if (arg == "--color") color = value;
    else if (arg == "--dpi") dpi = std::atoi(value);
    else if (arg == "--lines") lines = std::atol(value);
    else if (arg == "--claim-width") claimWidth = std::atol(value);
    else if (arg == "--claim-height") claimHeight = std::atol(value);
    else if (arg == "--bits") bits = std::atoi(value);
    else if (arg == "--pages") pages = std::atoi(value);
    else if (arg == "--space") space = std::atol(value);
    else if (arg == "--margin") margin = std::atol(value);
    else if (arg == "--crop") crop = std::atol(value);
    else if (arg == "--converted-tiff") convertedTiff = value;
    else if (arg == "--page" && i + 1 < argc) pageWidth = std::atol(value), pageHeight = std::atol(argv[++i]);
    else if (arg == "--at" && i + 1 < argc) atX = std::atol(value), atY = std::atol(argv[++i]);
    else {
      std::fprintf(stderr, "make_pwg: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  Image image;
  if (!readImage(argv[1], image)) {
    std::fprintf(stderr, "make_pwg: %s is not an uncompressed CMYK TIFF\n", argv[1]);
    return 1;
  }
  if (crop >= 0) {
    const long width = image.width - 2 * crop, length = image.length - 2 * crop;
    if (width < 1 || length < 1) return 1;
    std::vector<uint8_t> inside;
    for (long y = crop; y < crop + length; ++y) {
      const auto* row = image.cmyk.data() + 4 * static_cast<size_t>(y * image.width + crop);
      inside.insert(inside.end(), row, row + 4 * width);
    }
    return writeTiff(argv[2], static_cast<int32_t>(width), static_cast<int32_t>(length), inside) ? 0 : 1;
  }
  // The sRGB pixels are made only for the documents that need them.
  const bool needsRgb = png || convertedTiff || color != "cmyk";
  const auto rgb = needsRgb ? rgbOf(image) : std::vector<uint8_t>{};
  if (convertedTiff) {
    // What the printer application prints for these sRGB pixels.
    std::vector<uint8_t> cells(image.cmyk.size());
    printerapp::toCmykCells(printerapp::PixelFormat::kRgb, false, rgb.data(), cells.size() / 4, cells.data());
    if (pageWidth <= 0) pageWidth = image.width, pageHeight = image.length;
    std::vector<uint8_t> page(4 * static_cast<size_t>(pageWidth) * static_cast<size_t>(pageHeight), 0);
    for (long y = 0; y < image.length; ++y)
      for (long x = 0; x < image.width; ++x) {
        if (x + atX < 0 || x + atX >= pageWidth || y + atY < 0 || y + atY >= pageHeight) continue;
        std::memcpy(page.data() + 4 * static_cast<size_t>((y + atY) * pageWidth + x + atX),
                    cells.data() + 4 * static_cast<size_t>(y * image.width + x), 4);
      }
    if (!writeTiff(convertedTiff, static_cast<int32_t>(pageWidth), static_cast<int32_t>(pageHeight), page)) return 1;
  }
  if (png) return writePng(argv[2], image, rgb, dpi) ? 0 : 1;
  if (junk) {
    // The sync word, then bytes that are no page header.
    std::vector<uint8_t> bytes(2000, 0xA5);
    std::memcpy(bytes.data(), "RaS2", 4);
    FILE* f = std::fopen(argv[2], "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return f && std::fclose(f) == 0 && ok ? 0 : 1;
  }

  const std::vector<uint8_t> gray = color == "sgray" ? grayOf(rgb) : std::vector<uint8_t>{};
  const std::vector<uint8_t>& pixels = color == "cmyk" ? image.cmyk : color == "srgb" ? rgb : gray;
  const unsigned colours = color == "cmyk" ? 4 : color == "srgb" ? 3 : 1;
  FILE* output = std::fopen(argv[2], "wb");
  if (!output) return 1;
  const int fd = ::fileno(output);
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE_PWG);
  if (!raster) return 1;
  cups_page_header2_t header;
  std::memset(&header, 0, sizeof header);
  const char* type = color == "cmyk" ? "cmyk_8" : color == "srgb" ? "srgb_8" : "sgray_8";
  const long pageWidthPixels = image.width + 2 * margin, pageLines = image.length + 2 * margin;
  pwg_media_t* media =
      pwgMediaForSize(static_cast<int>(pageWidthPixels * 2540 / dpi), static_cast<int>(pageLines * 2540 / dpi));
  cupsRasterInitPWGHeader(&header, media, type, dpi, dpi, "one-sided", "normal");
  header.cupsWidth = static_cast<unsigned>(claimWidth >= 0 ? claimWidth : pageWidthPixels);
  header.cupsHeight = static_cast<unsigned>(claimHeight >= 0 ? claimHeight : pageLines);
  header.PageSize[0] = header.cupsWidth * 72 / static_cast<unsigned>(dpi);
  header.PageSize[1] = header.cupsHeight * 72 / static_cast<unsigned>(dpi);
  header.cupsBitsPerColor = static_cast<unsigned>(bits);
  header.cupsBitsPerPixel = static_cast<unsigned>(bits) * colours;
  header.cupsBytesPerLine = (header.cupsWidth * header.cupsBitsPerPixel + 7) / 8;
  header.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = static_cast<unsigned>(pages);
  if (space >= 0) header.cupsColorSpace = static_cast<cups_cspace_t>(space);
  const size_t rowBytes = colours * static_cast<size_t>(image.width);
  const size_t marginBytes = colours * static_cast<size_t>(margin);
  std::vector<uint8_t> line(std::max<size_t>(header.cupsBytesPerLine, rowBytes + marginBytes), 0);
  const long written = lines >= 0 ? lines : static_cast<long>(header.cupsHeight);
  for (int page = 0; page < pages; ++page) {
    if (!cupsRasterWriteHeader2(raster, &header)) return 1;
    // --lines cuts the last page short.
    const long lastLines = page + 1 == pages ? written : static_cast<long>(header.cupsHeight);
    for (long y = 0; y < lastLines; ++y) {
      std::fill(line.begin(), line.end(), color == "cmyk" ? 0 : 255);
      const long row = y - margin;
      if (row >= 0 && row < image.length)
        std::memcpy(line.data() + marginBytes, pixels.data() + rowBytes * static_cast<size_t>(row),
                    std::min(rowBytes, line.size() - marginBytes));
      if (cupsRasterWritePixels(raster, line.data(), header.cupsBytesPerLine) != header.cupsBytesPerLine) return 1;
    }
  }
  cupsRasterClose(raster);
  return std::fclose(output) == 0 ? 0 : 1;
}
