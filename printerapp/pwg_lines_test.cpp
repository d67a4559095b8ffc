// Raster documents read page by page with the lines decoded here, against
// libcups reading the same bytes (cupsRasterReadPixels): the same headers,
// the same lines, and the same line where a page ends short.
#include "printerapp/pwg_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "printerapp/raster_pages.h"
#include "tests/support/memory_file.h"

namespace printerapp {
namespace {

using Bytes = std::vector<uint8_t>;

struct Written {
  Bytes bytes;
  static ssize_t write(void* context, unsigned char* from, size_t n) {
    auto& out = static_cast<Written*>(context)->bytes;
    out.insert(out.end(), from, from + n);
    return static_cast<ssize_t>(n);
  }
};

cups_page_header2_t pageHeader(const char* type, unsigned width, unsigned height) {
  cups_page_header2_t h;
  std::memset(&h, 0, sizeof h);
  cupsRasterInitPWGHeader(&h, pwgMediaForPWG("na_letter_8.5x11in"), type, 300, 300, "one-sided", "normal");
  h.cupsWidth = width;
  h.cupsHeight = height;
  h.cupsBytesPerLine = width * h.cupsBitsPerPixel / 8;
  return h;
}

// A PWG page header's bytes as libcups writes them (after the sync word).
Bytes headerBytes(const char* type, unsigned width, unsigned height) {
  Written out;
  cups_raster_t* raster = cupsRasterOpenIO(Written::write, &out, CUPS_RASTER_WRITE_PWG);
  cups_page_header2_t h = pageHeader(type, width, height);
  EXPECT_TRUE(cupsRasterWriteHeader2(raster, &h));
  cupsRasterClose(raster);
  return Bytes(out.bytes.begin() + 4, out.bytes.end());
}

// Whole pages written by libcups's own encoder.
Bytes encodedStream(cups_mode_t mode, const std::vector<std::pair<const char*, std::vector<Bytes>>>& pages) {
  Written out;
  cups_raster_t* raster = cupsRasterOpenIO(Written::write, &out, mode);
  for (const auto& [type, lines] : pages) {
    cups_page_header2_t h = pageHeader(type, 0, static_cast<unsigned>(lines.size()));
    h.cupsBytesPerLine = static_cast<unsigned>(lines[0].size());
    h.cupsWidth = h.cupsBytesPerLine * 8 / h.cupsBitsPerPixel;
    if (mode == CUPS_RASTER_WRITE_APPLE) h.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = 1;
    EXPECT_TRUE(cupsRasterWriteHeader2(raster, &h));
    for (const auto& line : lines)
      cupsRasterWritePixels(raster, const_cast<uint8_t*>(line.data()), static_cast<unsigned>(line.size()));
  }
  cupsRasterClose(raster);
  return out.bytes;
}

// What a reader made of a document: each page's header and lines, up to
// the end of the document or the first line that did not come.
struct Transcript {
  std::vector<Bytes> headers;
  std::vector<std::vector<Bytes>> lines;
  bool cut = false;
  bool operator==(const Transcript&) const = default;
};

Transcript readWithLibcups(const Bytes& stream) {
  struct Reader {
    const Bytes& bytes;
    size_t at = 0;
  } reader{stream};
  Transcript seen;
  cups_raster_t* raster = cupsRasterOpenIO(
      [](void* context, unsigned char* into, size_t n) -> ssize_t {
        auto& r = *static_cast<Reader*>(context);
        n = std::min(n, r.bytes.size() - r.at);
        std::memcpy(into, r.bytes.data() + r.at, n);
        r.at += n;
        return static_cast<ssize_t>(n);
      },
      &reader, CUPS_RASTER_READ);
  cups_page_header2_t h;
  while (raster && !seen.cut && cupsRasterReadHeader2(raster, &h)) {
    seen.headers.emplace_back(reinterpret_cast<uint8_t*>(&h), reinterpret_cast<uint8_t*>(&h + 1));
    seen.lines.emplace_back();
    Bytes line(h.cupsBytesPerLine);
    for (unsigned y = 0; y < h.cupsHeight && !seen.cut; ++y) {
      if (cupsRasterReadPixels(raster, line.data(), h.cupsBytesPerLine) == h.cupsBytesPerLine)
        seen.lines.back().push_back(line);
      else seen.cut = true;
    }
  }
  cupsRasterClose(raster);
  return seen;
}

Transcript readAsDocument(const Bytes& stream, bool expectPwg, size_t bufferSize = BufferedReader::kBufferSize) {
  testing_support::MemoryFile file(stream);
  RasterDocument document(file, bufferSize);
  EXPECT_EQ(document.pwg(), expectPwg);
  Transcript seen;
  cups_page_header2_t h;
  while (!seen.cut && document.readHeader(h)) {
    seen.headers.emplace_back(reinterpret_cast<uint8_t*>(&h), reinterpret_cast<uint8_t*>(&h + 1));
    seen.lines.emplace_back();
    if (expectPwg && !decodablePage(h)) break;
    const auto lines = document.lines(h);
    Bytes line(h.cupsBytesPerLine);
    for (unsigned y = 0; y < h.cupsHeight && !seen.cut; ++y) {
      if (lines->readLine(line.data())) seen.lines.back().push_back(line);
      else seen.cut = true;
    }
  }
  return seen;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Bytes kSync = {'R', 'a', 'S', '2'};

TEST(PwgLines, DecodeEveryKindOfRunAsLibcupsDoes) {
  struct Case {
    const char* name;
    const char* type;
    unsigned width, height;
    Bytes data;
    size_t lines;  // the lines libcups gives
  };
  const Case cases[] = {
      {"literal pixels", "cmyk_8", 3, 1, {0, 254, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 1},
      {"gray repeat", "sgray_8", 5, 1, {0, 4, 0x7f}, 1},
      {"repeat of a pixel whose bytes are equal", "cmyk_8", 7, 1, {0, 6, 0x55, 0x55, 0x55, 0x55}, 1},
      {"repeat of a pixel whose bytes differ", "cmyk_8", 7, 1, {0, 6, 1, 2, 3, 4}, 1},
      {"repeat of an RGB pixel", "srgb_8", 37, 1, {0, 36, 9, 8, 7}, 1},
      {"runs of each kind in one line", "srgb_8", 6, 1, {0, 1, 1, 2, 3, 255, 4, 5, 6, 7, 8, 9, 1, 10, 11, 12}, 1},
      {"a line that comes three times", "sgray_8", 2, 4, {2, 255, 1, 2, 0, 1, 9}, 4},
      {"white to the end of an sRGB line", "srgb_8", 4, 1, {0, 0, 1, 2, 3, 128}, 1},
      {"white to the end of a CMYK line", "cmyk_8", 4, 2, {0, 0, 1, 2, 3, 4, 128, 0, 128}, 2},
      {"white to the end of a gray line", "sgray_8", 3, 1, {0, 128}, 1},
      {"white to the end of a black line", "black_8", 3, 1, {0, 255, 7, 7, 128}, 1},
      {"a repeat past the line's end", "cmyk_8", 4, 2, {0, 9, 1, 2, 3, 4, 0, 3, 5, 6, 7, 8}, 2},
      // The literal run reads only the line's bytes; the rest are the next
      // line's repeat and control bytes.
      {"literal pixels past the line's end", "sgray_8", 2, 2, {0, 250, 1, 2, 0, 1, 3}, 2},
      {"a line repeated past the page's end", "sgray_8", 2, 2, {9, 1, 4}, 2},
      {"cut before a line", "sgray_8", 2, 3, {0, 1, 4}, 1},
      {"cut in a control byte's place", "sgray_8", 2, 2, {0, 1, 4, 0}, 1},
      {"cut in a literal run", "cmyk_8", 2, 2, {0, 0, 1, 2, 3, 4, 0, 9, 9, 9, 9, 0, 254, 1, 2, 3, 4, 5}, 1},
      {"cut in a repeated pixel", "srgb_8", 2, 2, {1, 1, 1, 2}, 0},
  };
  // The longest runs: 128 of one pixel, 128 pixels as they come.
  Bytes longest = {0, 127, 5, 129};
  for (int i = 0; i < 128; ++i) longest.push_back(static_cast<uint8_t>(i));
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({"the longest runs", "sgray_8", 300, 1, longest + Bytes{128}, 1});
  for (const auto& c : all) {
    SCOPED_TRACE(c.name);
    const Bytes stream = kSync + headerBytes(c.type, c.width, c.height) + c.data;
    const Transcript expected = readWithLibcups(stream);
    ASSERT_EQ(expected.lines.size(), 1u);
    EXPECT_EQ(expected.lines[0].size(), c.lines);
    EXPECT_EQ(readAsDocument(stream, true), expected);
  }
}

TEST(PwgLines, ReadEachPageAfterItsHeader) {
  // Page 1's last line repeats past its end; page 2's header follows it.
  const Bytes page1 = headerBytes("cmyk_8", 3, 2) + Bytes{5, 0, 1, 2, 3, 4, 128};
  const Bytes page2 = headerBytes("srgb_8", 4, 3) + Bytes{0, 3, 7, 8, 9, 1, 253, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const Bytes stream = kSync + page1 + page2 + page1;
  const Transcript expected = readWithLibcups(stream);
  ASSERT_EQ(expected.headers.size(), 3u);
  EXPECT_FALSE(expected.cut);
  EXPECT_EQ(readAsDocument(stream, true), expected);
  // A header cut short ends the document there.
  const Bytes cut(stream.begin(), stream.end() - 10);
  EXPECT_EQ(readAsDocument(cut, true), readWithLibcups(cut));
}

TEST(PwgLines, ReadPagesOfLibcupsEncoderAcrossBufferRefills) {
  // Lines of runs and literal stretches of every length, in pages of more
  // than the reader's buffer, and Apple raster through libcups alone.
  std::vector<Bytes> cmyk, gray;
  uint32_t seed = 7;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int y = 0; y < 300; ++y) {
    Bytes line(4 * 1201);
    for (size_t x = 0; x < line.size();) {
      const size_t run = 1 + (next() >> 16) % 40;
      const bool flat = (next() >> 20) % 2 == 0;
      const uint32_t pixel = next();
      for (size_t i = 0; i < run && x < line.size(); ++i, x += 4)
        for (size_t b = 0; b < 4; ++b)
          line[x + b] = static_cast<uint8_t>(flat ? pixel >> (8 * b) : (next() >> 24) & (y % 3 ? 0xff : 0x03));
    }
    cmyk.push_back(line);
    if (y % 5 == 0) cmyk.push_back(line);
    gray.push_back(Bytes(line.begin(), line.begin() + 999));
  }
  const Bytes pwg = encodedStream(CUPS_RASTER_WRITE_PWG, {{"cmyk_8", cmyk}, {"sgray_8", gray}});
  ASSERT_GT(pwg.size(), 2 * BufferedReader::kBufferSize);
  const Transcript expected = readWithLibcups(pwg);
  ASSERT_EQ(expected.headers.size(), 2u);
  EXPECT_EQ(expected.lines[0], cmyk);
  // Buffers that end inside runs at every place: the runs read through
  // the reader, and the runs read straight from the buffer between them.
  for (const size_t bufferSize : {BufferedReader::kBufferSize, size_t{7}, size_t{600}}) {
    SCOPED_TRACE(bufferSize);
    EXPECT_EQ(readAsDocument(pwg, true, bufferSize), expected);
  }

  const Bytes apple = encodedStream(CUPS_RASTER_WRITE_APPLE, {{"srgb_8", gray}});
  const Transcript appleExpected = readWithLibcups(apple);
  ASSERT_EQ(appleExpected.headers.size(), 1u);
  EXPECT_EQ(appleExpected.lines[0], gray);
  EXPECT_EQ(readAsDocument(apple, false), appleExpected);
}

TEST(PwgLines, RefuseWhatLibcupsRefuses) {
  for (const Bytes& stream : {Bytes{}, Bytes{'R', 'a'}, kSync, Bytes{'R', 'a', 'S', '9', 0, 0, 0, 0}}) {
    testing_support::MemoryFile file(stream);
    RasterDocument document(file);
    cups_page_header2_t h;
    EXPECT_FALSE(document.readHeader(h));
  }
}

// A page the decoder does not take (16 bits a colour) gives no line, even
// when its lines are asked for: they are never read as 8-bit pixels.
TEST(PwgLines, GiveNoLineOfAPageTheyDoNotDecode) {
  const Bytes stream = kSync + headerBytes("sgray_16", 3, 1) + Bytes{0, 2, 1, 2, 3, 4, 5, 6};
  testing_support::MemoryFile file(stream);
  RasterDocument document(file);
  cups_page_header2_t h;
  ASSERT_TRUE(document.readHeader(h));
  ASSERT_FALSE(decodablePage(h));
  Bytes line(h.cupsBytesPerLine);
  EXPECT_FALSE(document.lines(h)->readLine(line.data()));
}

}  // namespace
}  // namespace printerapp
