// Writes a CMYK test chart as an uncompressed TIFF: ramps of each ink, the
// 16 combinations of full inks, and a smooth photo-like area. The chart is
// streamed row by row, so any size can be made.
//
//   make_chart OUT.tif [WIDTH LENGTH] [--mm]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Builds the fixed-size header in memory, then computes and writes one pixel row at a time into a
// reused buffer. The byte-order flag is shared by the two put functions, so main must finish
// reading the switches before it calls header(). Pixels are single bytes and do not depend on the
// flag. Each ink value follows from the pixel's relative position, so the chart keeps its
// proportions at any size.
bool bigEndian = false;

void put16(std::vector<uint8_t>& out, uint32_t v) {
  if (bigEndian) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  } else {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
}

// Both the halves and the bytes within them change order: 0x01020304 becomes 01 02 03 04 in
// big-endian order and 04 03 02 01 in little-endian order.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  if (bigEndian) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
  } else {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
  }
}

std::vector<uint8_t> header(uint32_t width, uint32_t length) {
  // Header, then the directory, then the BitsPerSample list and the
  // resolution, then the pixels.
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  const uint32_t entries = 12;
  const uint32_t ifd = 8;
  // The directory ends at 8 + 2 + 144 + 4 = 158. The four 16-bit depths go there, the resolution
  // at 166 and the pixels at 174; the writes below must follow this same order and these sizes.
  const uint32_t extra = ifd + 2 + 12 * entries + 4;
  const uint32_t bitsAt = extra, resolutionAt = extra + 8, pixelsAt = extra + 16;
  const Entry table[entries] = {
      {254, 4, 1, 0},
      {256, 4, 1, width},
      {257, 4, 1, length},
      {258, 3, 4, bitsAt},
      {259, 3, 1, 1},
      {262, 3, 1, 5},
      {273, 4, 1, pixelsAt},
      {277, 3, 1, 4},
      {278, 4, 1, length},
      {279, 4, 1, width * length * 4},
      {282, 5, 1, resolutionAt},
      {296, 3, 1, 2},
  };
  std::vector<uint8_t> out;
  if (bigEndian) {
    out = {'M', 'M'};
  } else {
    out = {'I', 'I'};
  }
  put16(out, 42);
  put32(out, ifd);
  put16(out, entries);
  for (const auto& e : table) {
    put16(out, e.tag);
    put16(out, e.type);
    put32(out, e.count);
    // A single SHORT occupies the first two bytes of the value field. Written with put32 in
    // big-endian order, it would land in the last two.
    if (e.type == 3 && e.count == 1) {
      put16(out, e.value);
      put16(out, 0);
    } else {
      put32(out, e.value);
    }
  }
  put32(out, 0);
  for (int i = 0; i < 4; ++i) put16(out, 8);
  put32(out, 300);
  put32(out, 1);
  return out;
}

// Limiting the value before the cast keeps overshoots from wrapping round to the other end of the
// scale.
uint8_t clampByte(double v) { return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

void chartRow(uint32_t y, uint32_t width, uint32_t length, std::vector<uint8_t>& row) {
  const double fy = static_cast<double>(y) / length;
  for (uint32_t x = 0; x < width; ++x) {
    const double fx = static_cast<double>(x) / width;
    uint8_t c = 0, m = 0, ye = 0, k = 0;
    if (fy < 0.25) {
      // Four ramps of the single inks, 0 to 255 from left to right.
      const uint8_t level = clampByte(fx * 256.0);
      // fy is below 0.25 here, so the product is below 4 and each ramp takes a sixteenth of the
      // length.
      switch (static_cast<int>(fy * 16)) {
        case 0: c = level; break;
        case 1: m = level; break;
        case 2: ye = level; break;
        default: k = level; break;
      }
    } else if (fy < 0.4) {
      // The 16 combinations of full inks.
      const unsigned patch = static_cast<unsigned>(fx * 16) & 15u;
      c = patch & 1 ? 255 : 0;
      m = patch & 2 ? 255 : 0;
      ye = patch & 4 ? 255 : 0;
      k = patch & 8 ? 255 : 0;
    } else {
      // A smooth photo-like area: soft overlapping blobs and a sky gradient.
      const double py = (fy - 0.4) / 0.6;
      const double d1 = std::hypot(fx - 0.3, py - 0.45), d2 = std::hypot(fx - 0.7, py - 0.6);
      c = clampByte(180 * (1 - py) + 60 * std::sin(fx * 9));
      m = clampByte(200 * std::exp(-d1 * d1 * 18));
      ye = clampByte(220 * std::exp(-d2 * d2 * 10) + 30 * py);
      k = clampByte(90 * py * py + 40 * std::exp(-d1 * d1 * 60));
    }
    row[4 * x] = c;
    row[4 * x + 1] = m;
    row[4 * x + 2] = ye;
    row[4 * x + 3] = k;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_chart OUT.tif [WIDTH LENGTH] [--mm]\n");
    return 2;
  }
  uint32_t width = 1200, length = 1500;
  int positional = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--mm") {
      bigEndian = true;
    } else if (positional == 0) {
      // Text that is not a number parses as 0, which the range check below refuses.
      width = static_cast<uint32_t>(std::strtoul(a.c_str(), nullptr, 10));
      ++positional;
    } else {
      length = static_cast<uint32_t>(std::strtoul(a.c_str(), nullptr, 10));
      ++positional;
    }
  }
  if (width == 0 || length == 0 || width > 16382) {
    std::fprintf(stderr, "make_chart: width 1 to 16382 and a length of at least 1\n");
    return 2;
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  const auto head = header(width, length);
  std::fwrite(head.data(), 1, head.size(), out);
  // chartRow() fills four bytes per pixel without checking the size, so the buffer must hold the
  // full row.
  std::vector<uint8_t> row(width * 4);
  for (uint32_t y = 0; y < length; ++y) {
    chartRow(y, width, length, row);
    if (std::fwrite(row.data(), 1, row.size(), out) != row.size()) {
      std::perror(argv[1]);
      return 1;
    }
  }
  // Closing flushes buffered bytes, so a full disk may show up only here.
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
