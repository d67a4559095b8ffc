/*
 * Chooses a job's colour table and turns its file bytes into levels. loadColorTable settles the
 * name first, then checks the size, and only then reads and decodes. Its result starts with
 * identity levels, which remain when no table is chosen.
 */
#include "converter/halftone/color_table.h"

#include <algorithm>

namespace halftone {

ColorTable ColorTable::identity() {
  ColorTable table;
  for (int input = 0; input < 256; ++input)
    for (int ink = 0; ink < 4; ++ink) table.setLevel(ink, input, static_cast<int16_t>(input));
  return table;
}

ColorTable ColorTable::fromFileBytes(std::span<const uint8_t> bytes) {
  ColorTable table;
  // Halving drops an odd last byte; bytes past 2048 are ignored.
  const size_t levels = std::min(bytes.size(), kFileBytes) / 2;
  for (size_t i = 0; i < levels; ++i) {
    // Low byte first on any host: FF FF becomes 65535, then -1.
    const auto raw = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    table.levels_[i] = static_cast<int16_t>(raw);
  }
  return table;
}

ColorTableChoice loadColorTable(ColorTableFiles& files, std::string_view name, std::string_view userDefault) {
  ColorTableChoice choice;
  choice.name = std::string(name);
  if (choice.name.empty() && files.exists(kDefaultColorTableName)) {
    choice.name = std::string(kDefaultColorTableName);
  }
  if (choice.name.empty() && !userDefault.empty() && files.exists(userDefault)) {
    choice.name = std::string(userDefault);
  }
  if (choice.name.empty()) {
    choice.name = std::string(kNoColorTableName);
    return choice;
  }
  if (files.firstSize(choice.name) != static_cast<int32_t>(ColorTable::kFileBytes)) {
    choice.valid = false;
    return choice;
  }
  std::array<uint8_t, ColorTable::kFileBytes> bytes{};
  const size_t read = std::min(files.read(choice.name, bytes), bytes.size());
  choice.table = ColorTable::fromFileBytes(std::span(bytes.data(), read));
  // A short read leaves valid true and is reported here.
  choice.readFailed = read < bytes.size();
  return choice;
}

}  // namespace halftone
