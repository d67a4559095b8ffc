#pragma once
// The colour-table file: per ink, the level to print for every input level.
// 2048 bytes, 256 records of four little-endian signed 16-bit levels
// (C, M, Y, K), no header.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "converter/halftone/cmyk_line.h"

namespace halftone {

class ColorTable {
 public:
  static constexpr size_t kFileBytes = 2048;
  static constexpr size_t kLevels = 1024;

  // All levels 0.
  ColorTable() = default;
  // Level s for input s, every ink.
  static ColorTable identity();
  // The levels of a file image; levels whose bytes are missing stay 0.
  static ColorTable fromFileBytes(std::span<const uint8_t> bytes);

  // ink: kCyan..kBlack; input 0..255.
  int16_t level(int ink, int input) const { return levels_[index(ink, input)]; }
  void setLevel(int ink, int input, int16_t value) { levels_[index(ink, input)] = value; }

 private:
  // Ink varies fastest, as in the file.
  static size_t index(int ink, int input) { return 4 * static_cast<size_t>(input) + static_cast<size_t>(ink); }
  std::array<int16_t, kLevels> levels_{};
};

// The three DOS services the loader uses, so the decisions can be tested
// without a disk.
class ColorTableFiles {
 public:
  virtual ~ColorTableFiles() = default;
  // A directory search finds the name.
  virtual bool exists(std::string_view name) = 0;
  // The size of the first match, -1 when nothing matches.
  virtual int32_t firstSize(std::string_view name) = 0;
  // Opens the file and reads up to destination.size() bytes into it; the
  // number read (0 when it cannot be opened).
  virtual size_t read(std::string_view name, std::span<uint8_t> destination) = 0;
};

struct ColorTableChoice {
  // False when the named file is missing or not exactly 2048 bytes long:
  // the job must stop with error code 13 naming `name`.
  bool valid = true;
  // The settled name: as given, "Korvo.Tbl" found by default, or "OFF".
  std::string name;
  ColorTable table = ColorTable::identity();
  // True when a valid file could not be read whole; the levels not read are 0.
  bool readFailed = false;
};

constexpr std::string_view kDefaultColorTableName = "Korvo.Tbl";
constexpr std::string_view kNoColorTableName = "OFF";

// Settles the table for a /T name (empty when /T is absent): the name as
// given, else "Korvo.Tbl" when it exists in the current directory, else the
// user's default table `userDefault` when one is named and exists, else no
// table ("OFF", identity levels). The name is taken literally: "OFF" given
// with /T names a file.
ColorTableChoice loadColorTable(ColorTableFiles& files, std::string_view name, std::string_view userDefault = {});

}  // namespace halftone
