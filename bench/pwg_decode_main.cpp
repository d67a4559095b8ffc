// Times the decoding alone of every line of a PWG raster document: libcups
// (cupsRasterReadPixels) against the printer application's own decoder
// (pwg_lines.h), alternating, and prints the medians. Both read the file
// from the page cache; the lines of the two must be the same.
// Usage: korvo_pwg_decode FILE.pwg [RUNS]
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dos/host_file.h"
#include "printerapp/pwg_lines.h"

namespace {

// A checksum of the document's lines, so that neither side's work is left out.
using Decode = uint64_t (*)(const char* path);

uint64_t sum(const std::vector<uint8_t>& line, uint64_t into) {
  for (size_t i = 0; i < line.size(); i += 61) into = into * 31 + line[i];
  return into;
}

uint64_t withLibcups(const char* path) {
  const auto file = platform::openHostFile(path, O_RDONLY, false);
  if (!file) return 0;
  cups_raster_t* raster = cupsRasterOpenIO(
      [](void* f, unsigned char* into, size_t n) -> ssize_t {
        return static_cast<platform::File*>(f)->read(into, static_cast<int32_t>(std::min<size_t>(n, 1 << 20)));
      },
      file.get(), CUPS_RASTER_READ);
  uint64_t total = 0;
  cups_page_header2_t h;
  while (raster && cupsRasterReadHeader2(raster, &h)) {
    std::vector<uint8_t> line(h.cupsBytesPerLine);
    for (unsigned y = 0; y < h.cupsHeight; ++y) {
      if (cupsRasterReadPixels(raster, line.data(), h.cupsBytesPerLine) != h.cupsBytesPerLine) break;
      total = sum(line, total);
    }
  }
  cupsRasterClose(raster);
  return total;
}

uint64_t withDecoder(const char* path) {
  const auto file = platform::openHostFile(path, O_RDONLY, false);
  if (!file) return 0;
  printerapp::RasterDocument document(*file);
  uint64_t total = 0;
  cups_page_header2_t h;
  while (document.readHeader(h) && printerapp::decodablePage(h)) {
    const auto lines = document.lines(h);
    std::vector<uint8_t> line(h.cupsBytesPerLine);
    for (unsigned y = 0; y < h.cupsHeight; ++y) {
      if (!lines->readLine(line.data())) break;
      total = sum(line, total);
    }
  }
  return total;
}

double timed(Decode decode, const char* path, uint64_t& result) {
  const auto start = std::chrono::steady_clock::now();
  result = decode(path);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: korvo_pwg_decode FILE.pwg [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::vector<double> libcups, decoder;
  for (int i = 0; i < runs; ++i) {
    uint64_t a = 0, b = 0;
    libcups.push_back(timed(withLibcups, argv[1], a));
    decoder.push_back(timed(withDecoder, argv[1], b));
    if (a != b) {
      std::fprintf(stderr, "the decoder's lines are not libcups's\n");
      return 1;
    }
  }
  std::printf("decoding alone: libcups %.3f s, the printer application's decoder %.3f s (%.2f x faster)\n",
              median(libcups), median(decoder), median(libcups) / median(decoder));
  return 0;
}
