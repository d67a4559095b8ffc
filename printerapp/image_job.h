#pragma once
// PNG and JPEG documents, read here before any of PAPPL's code sees them:
// a file that is not what it says, is cut short or damaged is refused with
// the reason (PAPPL 1.3.1's own PNG filter loops for ever on those, and on
// pictures wider or taller than its limits). A picture larger than the
// limits is read at a reduced size, every n-th pixel of every n-th row,
// its resolution reduced alike, so that it prints at its size: no more
// pixels than the limits allow are ever held.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace printerapp {

// A picture as PAPPL's image placement takes it: 8-bit sRGB or gray.
struct DecodedImage {
  int32_t width = 0, height = 0;
  int depth = 3;                // bytes a pixel: 3 sRGB, 1 gray
  int ppi = 0;                  // pixels per inch, 0 when the file says none
  int32_t reduction = 1;        // every n-th pixel of every n-th row was kept
  std::vector<uint8_t> pixels;  // rows top to bottom, depth bytes a pixel
};

// How much a decoded picture may hold.
struct ImageLimits {
  int32_t maxWidth = 16384, maxHeight = 16384;
  size_t maxBytes = 1024u * 1024u * 1024u;
};

enum class ImageKind { kPng, kJpeg };

// The picture in the file, or nothing and why not ("The PNG ends before its
// last row", "The document is not a JPEG", ...).
std::optional<DecodedImage> decodeImage(const std::string& path, ImageKind kind, const ImageLimits& limits,
                                        std::string& why);

// The reduction that makes a picture of this size fit the limits (1 when it
// fits as it is).
int32_t reductionFor(int64_t width, int64_t height, int depth, const ImageLimits& limits);

}  // namespace printerapp
