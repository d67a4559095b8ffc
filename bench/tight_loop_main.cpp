// The yardstick of the serial job: a plain loop of the same arithmetic on
// the same file, with nothing else. It reads the pixel rows of an
// uncompressed 8-bit CMYK TIFF (little-endian, one strip) one read per row
// into the next line, and dithers each with the converter's diffusion,
// the lines swapped as the job swaps them; the planes are dropped.
//
//   korvo_tight_loop FILE.tif
#include <fcntl.h>
#include <unistd.h>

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
  // The first directory: width, length and where the pixels start.
  std::vector<uint8_t> head(4096);
  const ssize_t got = pread(fd, head.data(), head.size(), 0);
  if (got < 8 || head[0] != 'I' || head[1] != 'I') {
    std::fprintf(stderr, "korvo_tight_loop: a little-endian TIFF, please\n");
    return 1;
  }
  const size_t ifd = little(head, 4, 4);
  uint32_t width = 0, length = 0, pixels = 0;
  for (uint32_t i = 0, n = little(head, ifd, 2); i < n && ifd + 14 + 12 * i <= static_cast<size_t>(got); ++i) {
    const size_t e = ifd + 2 + 12 * i;
    const uint32_t tag = little(head, e, 2), type = little(head, e + 2, 2);
    const uint32_t value = type == 3 ? little(head, e + 8, 2) : little(head, e + 8, 4);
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
  lseek(fd, pixels, SEEK_SET);
  uint64_t dots = 0;
  for (uint32_t row = 0; row < length; ++row) {
    if (read(fd, next.data(), rowBytes) != static_cast<ssize_t>(rowBytes)) break;
    ditherer.diffuseRow(current, next, planes);
    std::swap(current, next);
    dots += planes.plane(0)[planes.bytesPerPlane() / 2];
  }
  close(fd);
  std::printf("%llu\n", static_cast<unsigned long long>(dots));
  return 0;
}
