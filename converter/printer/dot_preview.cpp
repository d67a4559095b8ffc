#include "converter/printer/dot_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "converter/printer/printer_family.h"

namespace printer {
namespace {

// A plane byte's 8 dots as the low bits of 8 nibbles, the first dot (bit 7)
// in the top nibble; the four planes shifted together give each dot its
// 4-bit combination in one nibble.
constexpr std::array<uint32_t, 256> makeSpread() {
  std::array<uint32_t, 256> spread{};
  for (unsigned byte = 0; byte < 256; ++byte)
    for (unsigned bit = 0; bit < 8; ++bit)
      if (byte & (0x80u >> bit)) spread[byte] |= 1u << (4 * (7 - bit));
  return spread;
}
constexpr std::array<uint32_t, 256> kSpread = makeSpread();

// Linear reflectances of up to 64 dots summed in one word: 21 bits a
// channel, each dot at most kLinearMax.
constexpr uint64_t packed(uint64_t red, uint64_t green, uint64_t blue) { return red | green << 21 | blue << 42; }
constexpr uint64_t kChannel = (1u << 21) - 1;
constexpr int32_t kPackedDots = 64;

double linearOf(uint8_t srgb) {
  const double v = srgb / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

uint8_t srgbOf(double linear) {
  linear = std::clamp(linear, 0.0, 1.0);
  const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
  return static_cast<uint8_t>(std::lround(255.0 * v));
}

// The sRGB level of every linear reflectance 0..kLinearMax.
const std::array<uint8_t, kLinearMax + 1>& srgbLevels() {
  static const auto levels = [] {
    std::array<uint8_t, kLinearMax + 1> table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = srgbOf(static_cast<double>(i) / kLinearMax);
    return table;
  }();
  return levels;
}

}  // namespace

DotColors dotColors(helpers::PrinterModel printerModel) {
  // The inks' colours on white paper, by ink bit 3 (cyan) to 0 (black).
  // clang-format off
  static constexpr std::array<std::array<uint8_t, 3>, 4> kInks = {{
      {0, 174, 239},   // cyan
      {236, 0, 140},   // magenta
      {255, 242, 0},   // yellow
      {35, 31, 32},    // black
  }};
  // clang-format on
  constexpr unsigned kC = 8, kM = 4, kY = 2, kK = 1;
  const PrinterFamily* family = printerFamily(printerModel);
  DotColors colors{};
  for (unsigned dot = 0; dot < 16; ++dot) {
    unsigned inks = dot;
    if (family && family->paletteColor) {
      const int index = ((dot & kC) ? 1 : 0) | ((dot & kM) ? 2 : 0) | ((dot & kY) ? 4 : 0) | ((dot & kK) ? 8 : 0);
      const PaletteColor color = family->paletteColor(index);
      inks = (color.red == 0 ? kC : 0) | (color.green == 0 ? kM : 0) | (color.blue == 0 ? kY : 0);
      if (inks == (kC | kM | kY)) inks = kK;
    }
    for (size_t channel = 0; channel < 3; ++channel) {
      double transmission = 1.0;
      for (unsigned ink = 0; ink < 4; ++ink)
        if (inks & (kC >> ink)) transmission *= linearOf(kInks[ink][channel]);
      colors[dot].linear[channel] = static_cast<uint32_t>(std::lround(kLinearMax * transmission));
      colors[dot].srgb[channel] = srgbOf(transmission);
    }
  }
  return colors;
}

PreviewSize previewSize(int32_t sheetWidth, int32_t sheetRows) {
  PreviewSize size;
  const int32_t longer = std::max({sheetWidth, sheetRows, int32_t{1}});
  // The smallest block of 1, 2, 4 or a multiple of 8 dots that is enough:
  // a block then never splits a plane byte unevenly.
  const int32_t needed = (longer + kMaxPreviewSide - 1) / kMaxPreviewSide;
  size.blockDots = needed <= 2 ? needed : needed <= 4 ? 4 : (needed + 7) / 8 * 8;
  size.width = (std::max(sheetWidth, int32_t{1}) + size.blockDots - 1) / size.blockDots;
  size.height = (std::max(sheetRows, int32_t{1}) + size.blockDots - 1) / size.blockDots;
  return size;
}

DotPreview::DotPreview(helpers::PrinterModel printerModel, int32_t sheetWidth, int32_t sheetRows, PictureRows& picture)
    : colors_(dotColors(printerModel)),
      sheetWidth_((std::max(sheetWidth, int32_t{1}) + 7) / 8 * 8),
      sheetRows_(std::max(sheetRows, int32_t{1})),
      size_(previewSize(sheetWidth_, sheetRows_)),
      picture_(picture),
      rowBytes_(sheetWidth_ / 8),
      packedBlocks_(size_.blockDots * size_.blockDots <= kPackedDots),
      rowSums_((packedBlocks_ ? 1 : 3) * static_cast<size_t>(size_.width)),
      blockSums_(rowSums_.size()),
      pixels_(3 * static_cast<size_t>(size_.width)) {
  for (auto& plane : planes_) plane.resize(static_cast<size_t>(rowBytes_));
  // One dot a look-up, and two: the first dot's combination in the high nibble.
  for (size_t dot = 0; dot < singles_.size(); ++dot) {
    const auto& color = colors_[dot].linear;
    singles_[dot] = packed(color[0], color[1], color[2]);
  }
  for (size_t pair = 0; pair < pairs_.size(); ++pair) {
    const auto& first = colors_[pair >> 4].linear;
    const auto& second = colors_[pair & 15].linear;
    pairs_[pair] = packed(first[0] + second[0], first[1] + second[1], first[2] + second[2]);
  }
}

void DotPreview::rowSent(const std::array<std::span<const uint8_t>, halftone::kInkCount>& planes, int32_t repetitions) {
  if (finished_ || repetitions <= 0) return;
  // The planes side by side, zero (no ink) past what was sent.
  for (size_t ink = 0; ink < planes.size(); ++ink) {
    const size_t sent = std::min(planes[ink].size(), static_cast<size_t>(rowBytes_));
    if (sent > 0) std::memcpy(planes_[ink].data(), planes[ink].data(), sent);
    std::memset(planes_[ink].data() + sent, 0, static_cast<size_t>(rowBytes_) - sent);
  }
  const uint8_t* c = planes_[halftone::kCyan].data();
  const uint8_t* m = planes_[halftone::kMagenta].data();
  const uint8_t* y = planes_[halftone::kYellow].data();
  const uint8_t* k = planes_[halftone::kBlack].data();
  // Each dot's four bits in one nibble, the byte's first dot on top.
  auto dotsOf = [&](int32_t i) { return kSpread[c[i]] << 3 | kSpread[m[i]] << 2 | kSpread[y[i]] << 1 | kSpread[k[i]]; };
  auto byteSum = [&](int32_t i) -> uint64_t {
    const uint32_t dots = dotsOf(i);
    return pairs_[dots >> 24] + pairs_[(dots >> 16) & 0xFF] + pairs_[(dots >> 8) & 0xFF] + pairs_[dots & 0xFF];
  };

  // The first `take` of the row's repetitions go straight into the block
  // row; the rest (a quality step past the block) through addRows, from the
  // row's own sums.
  const int64_t rows = std::min<int64_t>(repetitions, sheetRows_ - rowsDone_);
  const int64_t take = std::min<int64_t>(rows, size_.blockDots - rowsInBlock_);
  const auto times = static_cast<uint64_t>(take);
  const bool keepRow = rows > take;
  uint64_t* blockSums = blockSums_.data();
  uint64_t* rowSums = rowSums_.data();
  auto addPacked = [&](int32_t column, uint64_t sum) {
    blockSums[column] += times * sum;
    if (keepRow) rowSums[column] = sum;
  };

  // The sums of the row's dots per picture column: packed for blocks of up
  // to 8 dots (whose whole block fits one packed sum), else by channel. A
  // block of 2 or 4 dots lies within a byte, one of 8 or more takes bytes.
  const int32_t block = size_.blockDots;
  if (block == 1) {
    for (int32_t i = 0; i < rowBytes_; ++i) {
      uint32_t dots = dotsOf(i);
      for (int32_t dot = 0; dot < 8; ++dot, dots <<= 4) addPacked(8 * i + dot, singles_[dots >> 28]);
    }
  } else if (block == 2) {
    for (int32_t i = 0; i < rowBytes_; ++i) {
      const uint32_t dots = dotsOf(i);
      addPacked(4 * i, pairs_[dots >> 24]);
      addPacked(4 * i + 1, pairs_[(dots >> 16) & 0xFF]);
      addPacked(4 * i + 2, pairs_[(dots >> 8) & 0xFF]);
      addPacked(4 * i + 3, pairs_[dots & 0xFF]);
    }
  } else if (block == 4) {
    for (int32_t i = 0; i < rowBytes_; ++i) {
      const uint32_t dots = dotsOf(i);
      addPacked(2 * i, pairs_[dots >> 24] + pairs_[(dots >> 16) & 0xFF]);
      addPacked(2 * i + 1, pairs_[(dots >> 8) & 0xFF] + pairs_[dots & 0xFF]);
    }
  } else if (block == 8) {
    for (int32_t i = 0; i < rowBytes_; ++i) addPacked(i, byteSum(i));
  } else {
    const int32_t bytesPerColumn = block / 8;
    for (int32_t column = 0; column < size_.width; ++column) {
      const int32_t first = column * bytesPerColumn;
      const int32_t end = std::min(first + bytesPerColumn, rowBytes_);
      uint64_t red = 0, green = 0, blue = 0;
      for (int32_t i = first; i < end; i += kPackedDots / 8) {
        uint64_t sum = 0;
        for (int32_t j = i; j < std::min(i + kPackedDots / 8, end); ++j) sum += byteSum(j);
        red += sum & kChannel, green += (sum >> 21) & kChannel, blue += sum >> 42;
      }
      uint64_t* at = blockSums + 3 * static_cast<size_t>(column);
      at[0] += times * red, at[1] += times * green, at[2] += times * blue;
      if (keepRow) {
        at = rowSums + 3 * static_cast<size_t>(column);
        at[0] = red, at[1] = green, at[2] = blue;
      }
    }
  }
  rowsInBlock_ += take;
  rowsDone_ += take;
  if (take > 0 && (rowsInBlock_ == size_.blockDots || rowsDone_ == sheetRows_)) writePictureRow();
  if (keepRow) addRows(rows - take);
}

void DotPreview::addRows(int64_t rows) {
  while (rows > 0 && !finished_) {
    const int64_t take = std::min(rows, size_.blockDots - rowsInBlock_);
    const auto times = static_cast<uint64_t>(take);
    if (times == 1) {
      for (size_t i = 0; i < blockSums_.size(); ++i) blockSums_[i] += rowSums_[i];
    } else {
      for (size_t i = 0; i < blockSums_.size(); ++i) blockSums_[i] += times * rowSums_[i];
    }
    rowsInBlock_ += take;
    rowsDone_ += take;
    rows -= take;
    if (rowsInBlock_ == size_.blockDots || rowsDone_ == sheetRows_) writePictureRow();
  }
}

void DotPreview::writePictureRow() {
  const int32_t block = size_.blockDots;
  const auto& levels = srgbLevels();
  // The mean of a block: its sum times the reciprocal of its dots, in
  // fixed point for packed sums (at most 21 bits), in doubles otherwise.
  int64_t reciprocalDots = 0;
  uint64_t reciprocal = 0;
  for (int32_t column = 0; column < size_.width; ++column) {
    const int64_t dots = std::min(block, sheetWidth_ - column * block) * rowsInBlock_;
    const auto at = static_cast<size_t>(column);
    uint8_t* pixel = &pixels_[3 * at];
    if (packedBlocks_) {
      if (dots != reciprocalDots)
        reciprocalDots = dots,
        reciprocal = ((uint64_t{1} << 32) + static_cast<uint64_t>(dots) - 1) / static_cast<uint64_t>(dots);
      const uint64_t sum = blockSums_[at];
      const uint64_t half = static_cast<uint64_t>(dots) / 2;
      pixel[0] = levels[((sum & kChannel) + half) * reciprocal >> 32];
      pixel[1] = levels[(((sum >> 21) & kChannel) + half) * reciprocal >> 32];
      pixel[2] = levels[((sum >> 42) + half) * reciprocal >> 32];
    } else {
      const double perDot = 1.0 / static_cast<double>(dots);
      for (size_t channel = 0; channel < 3; ++channel)
        pixel[channel] = levels[static_cast<size_t>(static_cast<double>(blockSums_[3 * at + channel]) * perDot + 0.5)];
    }
  }
  if (!failed_ && !picture_.writeRow(pixels_)) failed_ = true;
  std::fill(blockSums_.begin(), blockSums_.end(), 0);
  rowsInBlock_ = 0;
  if (++pictureRowsWritten_ == size_.height) finished_ = true;
}

void DotPreview::paperRow() {
  const auto& paper = colors_[0].linear;  // by channel, where the sums are
  for (int32_t column = 0; column < size_.width; ++column) {
    const auto dots = static_cast<uint64_t>(std::min(size_.blockDots, sheetWidth_ - column * size_.blockDots));
    const auto at = static_cast<size_t>(column);
    if (packedBlocks_) {
      rowSums_[at] = dots * singles_[0];
    } else {
      for (size_t channel = 0; channel < 3; ++channel) rowSums_[3 * at + channel] = dots * paper[channel];
    }
  }
}

void DotPreview::blankRowsSent(int32_t rows) {
  paperRow();
  addRows(std::min<int64_t>(std::max(rows, int32_t{0}), sheetRows_ - rowsDone_));
}

bool DotPreview::finish() {
  // Paper where no row came.
  if (!finished_) blankRowsSent(static_cast<int32_t>(sheetRows_ - rowsDone_));
  finished_ = true;
  return !failed_;
}

}  // namespace printer
