/*
 * Computes the printer bytes expected for a TIFF and a set of job settings. It reads the
 * directory, derives the scale and page layout, builds tone, error and noise tables, and then
 * scales, dithers and sends one row at a time. Three things carry over between rows: the error
 * already added to the next row, the position in the noise table and the count that sets the
 * direction. Changing the order of those steps changes the output bytes.
 */
#include "tests/reference/reference_model.h"

#include <cmath>
#include <cstring>

namespace reference {
namespace {

// Reads integers in either byte order. A byte outside the file counts as 0, so a truncated file or
// a wild offset gives zeros instead of an invalid access. It refers to the caller's bytes, which
// must outlive it.
struct Reader {
  const std::vector<uint8_t>& bytes;
  bool big = false;
  uint32_t u8(int64_t at) const {
    return at >= 0 && at < static_cast<int64_t>(bytes.size()) ? bytes[static_cast<size_t>(at)] : 0;
  }
  uint32_t u16(int64_t at) const { return big ? (u8(at) << 8 | u8(at + 1)) : (u8(at) | u8(at + 1) << 8); }
  uint32_t u32(int64_t at) const { return big ? (u16(at) << 16 | u16(at + 2)) : (u16(at) | u16(at + 2) << 16); }
};

// With the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
int16_t roundEven(float v) { return static_cast<int16_t>(std::nearbyint(v)); }

std::string num(long v) { return std::to_string(v); }

}  // namespace

std::vector<uint8_t> printerData(const std::vector<uint8_t>& tiff, const JobSettings& s) {
  Reader in{tiff};
  in.big = tiff.size() > 1 && tiff[0] == 'M';
  const uint32_t ifd = in.u32(4);
  // The count is taken as signed, so 0x8000 and above become negative and no entry is read.
  const int n = static_cast<int16_t>(in.u16(ifd));
  int32_t width = 0, length = 0, stripCount = 0;
  uint32_t stripOffsets = 0;
  for (int i = 0; i < n; ++i) {
    const int64_t e = static_cast<int64_t>(ifd) + 2 + 12 * i;
    const int tag = static_cast<int16_t>(in.u16(e));
    // Tags are signed too: those from 32768 up turn negative and do not end the scan, while 17001
    // to 32767 do.
    if (tag >= 17001) break;
    const uint32_t type = in.u16(e + 2), count = in.u32(e + 4);
    uint32_t value = in.u32(e + 8);
    // Short values sit at the start of the four-byte field. A big-endian 300 is stored as 01 2C 00
    // 00, which read as 32 bits would be 0x012C0000, so small types are read again at their own
    // size.
    if ((type == 1 || type == 6) && count == 1) value = in.u8(e + 8);
    if (type == 3 && count == 1) value = in.u16(e + 8);
    if (tag == 256) width = static_cast<int16_t>(value & 0xFFFF);
    if (tag == 257) length = static_cast<int32_t>(value);
    if (tag == 273) {
      stripCount = static_cast<int32_t>(count);
      stripOffsets = value;
    }
  }
  // A single strip has its offset in the entry itself; with several, the entry points to a list
  // and the first item is used. Rows are then read one after another from there.
  const uint32_t first = stripCount > 1 ? in.u32(stripOffsets) : stripOffsets;

  // Scale factor.
  float scale = 1.0f;
  // "S24x36" splits into an empty part, 24 and 36, and parts that are not positive are skipped.
  // The smaller size is paired with the shorter image side, so orientation does not matter. At 300
  // dpi an image of 1800 by 2400 gets 7200 / 1800 = 4 and 10800 / 2400 = 4.5, and the lower ratio,
  // 4, fits both ways.
  if (!s.scaleText.empty()) {
    std::vector<std::string> parts(1);
    for (char c : s.scaleText) {
      if (c == 's' || c == 'S' || c == 'x' || c == 'X' || c == '"') parts.emplace_back();
      else parts.back() += c;
    }
    float d[2] = {0, 0};
    int found = 0;
    for (size_t i = 0; i < parts.size() && i < 5 && found < 2; ++i) {
      const float v = static_cast<float>(std::atof(parts[i].c_str()));
      if (v > 0) d[found++] = v;
    }
    const float res = static_cast<float>(s.resolution);
    const float a = res * std::min(d[0], d[1]), b = res * std::max(d[0], d[1]);
    const float sw = static_cast<float>(std::min(width, length)), lw = static_cast<float>(std::max(width, length));
    const float r1 = b / lw, r2 = a / sw;
    scale = found < 2 ? 0.0f : (r2 < r1 ? r2 : r1);
  }
  const int W = static_cast<int>(std::floor(static_cast<float>(width) * scale));
  const int32_t L = static_cast<int32_t>(std::floor(static_cast<float>(length) * scale));
  const int B = W / 8 + (W % 8 ? 1 : 0);

  // Tone tables.
  int16_t ink[4][256];
  for (int k = 0; k < 4; ++k)
    for (int v = 0; v < 256; ++v) {
      int16_t level = static_cast<int16_t>(v);
      // The table holds four little-endian 16-bit levels for each input value, so value 10 of ink
      // 2 is at byte 84. With a table of any other size the levels stay as they are.
      if (s.colorTable.size() == 2048) {
        const size_t at = static_cast<size_t>(8 * v + 2 * k);
        level = static_cast<int16_t>(s.colorTable[at] | s.colorTable[at + 1] << 8);
      }
      // Levels far outside 0..255 saturate rather than wrap.
      const float scaled = std::nearbyint(static_cast<float>(level) / s.brightness);
      const int x = scaled > 255.0f ? 255 : (scaled < 0.0f ? 0 : static_cast<int>(scaled));
      ink[k][v] = static_cast<int16_t>(std::min(255, std::max(0, x)));
    }
  // The weights add up to 16, so at gamma 1 the whole error is passed on: 100 splits into 44, 19,
  // 31 and 6. A larger gamma passes on less.
  const float D = 16.0f * s.gamma;
  int16_t share[257][4];
  const int weights[4] = {7, 3, 5, 1};
  for (int e = -128; e <= 128; ++e)
    for (int k = 0; k < 4; ++k) share[e + 128][k] = roundEven(static_cast<float>(weights[k] * e) / D);
  std::vector<int16_t> noise(static_cast<size_t>(W + 21), 0);
  // The fixed start value makes the noise the same in every run. Each 24-bit draw is mapped to
  // -13..13; the first is 0xB49EC3, about 0.7055 of the range, which gives 6. Entry 0 stays 0.
  uint32_t x = 0x050000;
  for (int i = 1; i <= W + 20; ++i) {
    x = (0xFD43FDu * x + 0xC39EC3u) & 0xFFFFFFu;
    const float u = static_cast<float>(x) / 16777216.0f;
    noise[static_cast<size_t>(i)] = static_cast<int16_t>(std::floor(u * 27.0f - 13.0f));
  }

  // Layout.
  const int W8 = 8 * B;
  const int P = static_cast<int>(std::nearbyint(static_cast<float>(s.resolution) * s.printableInches));
  int across = 1, gapBytes = 0;
  // Duplex repeats the image across the paper. With 10680 printable dots and rows of 3200, three
  // copies fit, and the 1080 dots left over make four gaps of 270, cut to 33 whole bytes each.
  if (s.duplex) {
    across = P / W8;
    const int gap = (P - across * W8) / (across + 1);
    gapBytes = gap / 8;
  }
  if (across == 1) gapBytes = 0;
  const long rasterWidth = static_cast<long>(across) * W8 + static_cast<long>(across) * 8 * gapBytes;

  std::string out;
  const std::string ESC = "\x1b";
  if (s.printerModel == 1) {
    out += ESC + "E" + ESC + "%0BBP51PUPA0,0QL100" + ESC + "%1A" + ESC + "&a1N" + ESC + "*v6W";
    // The length is given because the data begins with zero bytes, which would end a plain C
    // string.
    out += std::string("\0\0\x04\x08\x08\x08", 6);
    out += ESC + "*p0P" + ESC + "*t13J";
    for (int i = 0; i < 16; ++i) {
      // The three low bits of the index switch off red, green and blue, so index 3 is 0, 0, 255.
      // Index 8 would come out white and is forced to black.
      const int c = i & 7;
      const int r = c & 1 ? 0 : 255, g = c & 2 ? 0 : 255, b = c & 4 ? 0 : 255;
      const bool black = i == 8 || i == 15;
      out += ESC + "*v" + num(black ? 0 : r) + "a" + num(black ? 0 : g) + "b" + num(black ? 0 : b) + "c" + num(i) + "I";
    }
    out += ESC + "*r" + num(rasterWidth) + "S" + ESC + "*r" + num(L) + "T" + ESC + "*b0M" + ESC + "*t" +
           num(s.resolution) + "R" + ESC + "*r1A";
    out += ESC + "*b0V" + ESC + "*b0V" + ESC + "*b0V" + ESC + "*b0W";
  } else if (s.printerModel == 2) {
    const int pv[5][2] = {{25, 4}, {5, 0}, {21, 1}, {12, 5}, {13, 1}};
    for (auto& p : pv) out += ESC + "*t5698r" + num(p[0]) + "p" + num(p[1]) + "V";
    out += ESC + "*r" + num(rasterWidth) + "S" + ESC + "*r" + num(L) + "T" + ESC + "*b0M" + ESC + "*t" +
           num(s.resolution) + "R" + ESC + "*r0A";
  }

  // The rows.
  const size_t cells = static_cast<size_t>(W + 1) * 4;
  std::vector<uint8_t> current(cells, 0), next(cells, 0), scaled(cells, 0);
  const size_t sourceCells = static_cast<size_t>(width + 1) * 4;
  std::vector<uint8_t> source(sourceCells, 0);
  int rowCounter = 0, j = 0;
  int16_t carry[4] = {0, 0, 0, 0};
  int32_t lineCounter = 0;
  float cursor = 0.0f, last = -1.0f;
  const float step = static_cast<float>(s.quality) / scale;
  auto readRow = [&](int32_t r, std::vector<uint8_t>& into) {
    const int64_t at = static_cast<int64_t>(first) + static_cast<int64_t>(r) * width * 4;
    for (int64_t i = 0; i < static_cast<int64_t>(width) * 4; ++i)
      if (at + i < static_cast<int64_t>(tiff.size())) into[static_cast<size_t>(i)] = tiff[static_cast<size_t>(at + i)];
  };
  // The row read in a pass is dithered in the following one, since it must first collect error
  // from the row above. The first pass therefore sends a blank row: with L = 3 at scale 1 and
  // quality 1 the rows sent are blank, 0 and 1. The test at the end means that even L = 0 sends a
  // row.
  do {
    lineCounter += s.quality;
    const int32_t r = static_cast<int32_t>(std::floor(cursor));
    if (static_cast<float>(r) > last) {
      if (scale != 1.0f) {
        readRow(r, source);
        float q = 0.0f;
        const float hstep = 1.0f / scale;
        for (int i = 0; i < W; ++i) {
          const int srcIndex = static_cast<int>(std::floor(q));
          std::memcpy(&scaled[static_cast<size_t>(i) * 4], &source[static_cast<size_t>(srcIndex) * 4], 4);
          q += hstep;
        }
        next = scaled;
      } else {
        readRow(r, next);
      }
    } else {
      // The source row repeats, so it starts again from the scaled copy, without the error added
      // to it last time.
      next = scaled;
    }
    // Dither.
    std::vector<std::vector<uint8_t>> planes(4, std::vector<uint8_t>(static_cast<size_t>(B), 0));
    ++rowCounter;
    // Every third row runs from right to left, and behind and ahead swap sides with it.
    const bool reverse = rowCounter == 3;
    if (reverse) rowCounter = 0;
    for (int v = 1; v <= W - 1; ++v) {
      const int cell = reverse ? W - v : v;
      const int behind = reverse ? cell + 1 : cell - 1, ahead = reverse ? cell - 1 : cell + 1;
      const uint8_t* px = &current[static_cast<size_t>(cell) * 4];
      // A pixel without ink drops the carried error, so no stray dots spread into white areas.
      if (px[0] == 0 && px[1] == 0 && px[2] == 0 && px[3] == 0) {
        carry[0] = carry[1] = carry[2] = carry[3] = 0;
      } else {
        for (int k = 0; k < 4; ++k) {
          int c = std::min(128, std::max(-128, static_cast<int>(carry[k])));
          const int vv = ink[k][px[k]] + share[c + 128][0] + noise[static_cast<size_t>(j)];
          // Values this close to zero print no dot and pass no error on.
          if (std::abs(vv) <= 9) {
            carry[k] = 0;
            continue;
          }
          int e = vv;
          // At gamma 1 a level of 200 without noise or carry prints a dot and leaves -55: -24 goes
          // to the next cell, and -10, -17 and -3 go to the row below.
          if (vv > 128) {
            if (cell / 8 < B)
              planes[static_cast<size_t>(k)][static_cast<size_t>(cell / 8)] |= static_cast<uint8_t>(0x80 >> (cell % 8));
            e = vv - 255;
          }
          carry[k] = static_cast<int16_t>(e);
          const int ce = std::min(128, std::max(-128, e)) + 128;
          auto add = [&](int at, int amount) {
            uint8_t& b = next[static_cast<size_t>(at) * 4 + static_cast<size_t>(k)];
            b = static_cast<uint8_t>(std::min(255, std::max(0, b + amount)));
          };
          add(behind, share[ce][1]);
          add(cell, share[ce][2]);
          add(ahead, share[ce][3]);
        }
      }
      // A row uses W - 1 entries of a cycle of W + 21, so the noise shifts by 22 cells from row to
      // row instead of lining up.
      j = j == W + 20 ? 0 : j + 1;
    }
    current = next;
    // Send.
    std::string row;
    const int order[2][4] = {{0, 1, 2, 3}, {3, 0, 1, 2}};
    if (s.printerModel == 1 || s.printerModel == 2) {
      for (int p = 0; p < 4; ++p) {
        const auto& plane = planes[static_cast<size_t>(order[s.printerModel - 1][p])];
        std::string tiled;
        for (int a = 0; a < across; ++a) {
          tiled += std::string(static_cast<size_t>(gapBytes), '\0');
          tiled.append(reinterpret_cast<const char*>(plane.data()), static_cast<size_t>(std::max(0, B - 1)));
        }
        while (!tiled.empty() && tiled.back() == '\0') tiled.pop_back();
        row += ESC + "*b" + num(static_cast<long>(tiled.size())) + (p == 3 ? "W" : "V") + tiled;
      }
    }
    for (int q = 0; q < std::max(1, s.quality); ++q) out += row;
    last = static_cast<float>(r);
    cursor += step;
  } while (lineCounter < L);

  if (s.printerModel == 1) out += ESC + "*rC" + ESC + "%0BPG;";
  if (s.printerModel == 2) out += ESC + "*rC" + ESC + "E";
  return {out.begin(), out.end()};
}

}  // namespace reference
