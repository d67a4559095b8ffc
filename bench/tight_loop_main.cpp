// The yardstick of the serial job: a plain loop of the same arithmetic on
// the same file, with nothing else. It reads the pixel rows of an
// uncompressed 8-bit CMYK TIFF (little-endian, one strip, its directory
// anywhere) one read per row into the next line (pread, as the job reads),
// and dithers each with the converter's diffusion, the lines swapped as the
// job swaps them; the planes are dropped.
//
//   korvo_tight_loop FILE.tif
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "converter/halftone/color_table.h"
#include "converter/halftone/dither.h"
#include "converter/halftone/tone_tables.h"

namespace {

uint32_t little(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<size_t>(i)];
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: korvo_tight_loop FILE.tif\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  // The first directory, wherever it lies: width, length and where the
  // pixels start.
  std::vector<uint8_t> head(8);
  if (pread(fd, head.data(), head.size(), 0) != 8 || head[0] != 'I' || head[1] != 'I') {
    std::fprintf(stderr, "korvo_tight_loop: a little-endian TIFF, please\n");
    return 1;
  }
  const off_t ifd = little(head, 4, 4);
  std::vector<uint8_t> count(2);
  const uint32_t entries = pread(fd, count.data(), 2, ifd) == 2 ? little(count, 0, 2) : 0;
  std::vector<uint8_t> directory(12 * static_cast<size_t>(entries));
  const ssize_t got = pread(fd, directory.data(), directory.size(), ifd + 2);
  uint32_t width = 0, length = 0, pixels = 0;
  for (uint32_t i = 0; i < entries && 12 * (i + 1) <= static_cast<size_t>(std::max<ssize_t>(got, 0)); ++i) {
    const size_t e = 12 * static_cast<size_t>(i);
    const uint32_t tag = little(directory, e, 2), type = little(directory, e + 2, 2);
    const uint32_t value = type == 3 ? little(directory, e + 8, 2) : little(directory, e + 8, 4);
    if (tag == 256) width = value;
    if (tag == 257) length = value;
    if (tag == 273) pixels = value;
  }
  if (width < 1 || width > 16382 || length < 1 || pixels == 0) {
    std::fprintf(stderr, "korvo_tight_loop: no image in %s\n", argv[1]);
    return 1;
  }

  const auto w = static_cast<int32_t>(width);
  const halftone::ToneTables tables = halftone::buildToneTables(1.0f, 1.0f, w, halftone::ColorTable::identity());
  halftone::Ditherer ditherer(tables, w);
  halftone::CmykLine current(w), next(w);
  halftone::PlaneRows planes((w + 7) / 8);
  const size_t rowBytes = 4 * static_cast<size_t>(width);
  uint64_t dots = 0;
  for (uint32_t row = 0; row < length; ++row) {
    // One read per row at its offset, as the job reads.
    const off_t at = static_cast<off_t>(pixels) + static_cast<off_t>(row) * static_cast<off_t>(rowBytes);
    if (pread(fd, next.data(), rowBytes, at) != static_cast<ssize_t>(rowBytes)) break;
    ditherer.diffuseRow(current, next, planes);
    std::swap(current, next);
    dots += planes.plane(0)[planes.bytesPerPlane() / 2];
  }
  close(fd);
  std::printf("%llu\n", static_cast<unsigned long long>(dots));
  return 0;
}
