#pragma once
// The line buffers of the converter: scanlines of CMYK cells and the four
// one-bit ink planes that dithering makes of them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace halftone {

// Ink order inside a cell, in a colour table and in the ink-level table.
enum Ink : int { kCyan = 0, kMagenta = 1, kYellow = 2, kBlack = 3 };
constexpr int kInkCount = 4;

// One scanline of W + 1 cells, cell i holding the bytes C, M, Y, K of pixel i
// (0 no ink, 255 full ink). Cell W is spare: it stays 0 in source and scaled
// lines and may collect error shares in the dithering lines.
class CmykLine {
 public:
  CmykLine() = default;
  explicit CmykLine(int32_t width) : width_(width), bytes_(byteCountFor(width), 0) {}

  int32_t width() const { return width_; }
  size_t cellCount() const { return static_cast<size_t>(width_) + 1; }
  size_t byteCount() const { return bytes_.size(); }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }

  uint8_t& at(int32_t cell, int ink) { return bytes_[index(cell, ink)]; }
  uint8_t at(int32_t cell, int ink) const { return bytes_[index(cell, ink)]; }
  // The four bytes of a cell read as one value: 0 exactly when all are 0.
  uint32_t cellValue(int32_t cell) const {
    uint32_t value;
    std::memcpy(&value, bytes_.data() + index(cell, 0), sizeof value);
    return value;
  }
  void setCell(int32_t cell, uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
    uint8_t* p = bytes_.data() + index(cell, 0);
    p[0] = c, p[1] = m, p[2] = y, p[3] = k;
  }

  // Block copy of every cell of a line of the same width.
  void copyFrom(const CmykLine& other) { std::memcpy(bytes_.data(), other.bytes_.data(), bytes_.size()); }
  void clear() { std::memset(bytes_.data(), 0, bytes_.size()); }

 private:
  static size_t byteCountFor(int32_t width) { return width < 0 ? 4 : 4 * (static_cast<size_t>(width) + 1); }
  static size_t index(int32_t cell, int ink) { return 4 * static_cast<size_t>(cell) + static_cast<size_t>(ink); }

  int32_t width_ = 0;
  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(4, 0);
};

// The four PlaneRow values of one dithered line, C, M, Y, K, each of
// ceil(W / 8) bytes. Pixel i is bit 0x80 >> (i mod 8) of byte i div 8.
class PlaneRows {
 public:
  PlaneRows() = default;
  explicit PlaneRows(int32_t bytesPerPlane)
      : bytesPerPlane_(bytesPerPlane < 0 ? 0 : static_cast<size_t>(bytesPerPlane)),
        bytes_(kInkCount * bytesPerPlane_, 0) {}

  size_t bytesPerPlane() const { return bytesPerPlane_; }
  std::span<uint8_t> plane(int ink) {
    return {bytes_.data() + static_cast<size_t>(ink) * bytesPerPlane_, bytesPerPlane_};
  }
  std::span<const uint8_t> plane(int ink) const {
    return {bytes_.data() + static_cast<size_t>(ink) * bytesPerPlane_, bytesPerPlane_};
  }
  bool dot(int ink, int32_t pixel) const {
    const auto p = plane(ink);
    return (p[static_cast<size_t>(pixel) / 8] & (0x80u >> (pixel % 8))) != 0;
  }
  void clear() {
    if (!bytes_.empty()) std::memset(bytes_.data(), 0, bytes_.size());
  }

 private:
  size_t bytesPerPlane_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace halftone
