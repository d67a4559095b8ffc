#pragma once
// The colour tables of the printer application: 2048-byte table files
// (Korvo's format) kept in one folder of its state, each under a keyword
// name ("photo-glossy"), chosen per printer and per job by that name.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "converter/halftone/color_table.h"

namespace printerapp {

// The name that means no table (the identity levels).
constexpr std::string_view kNoColorTable = "none";

// A table name is an IPP keyword: 1 to 40 characters of a-z, 0-9, '-',
// '_' and '.', starting with a letter or digit; "none" is taken.
bool isColorTableName(std::string_view name);
// The name a table file gets from its file name: the part before the last
// dot, in lower case, every run of other characters turned into one '-'
// (leading and trailing ones dropped), cut to 40; "" when nothing is left.
std::string colorTableNameFor(std::string_view fileName);

class ColorTableLibrary {
 public:
  explicit ColorTableLibrary(std::string folder) : folder_(std::move(folder)) {}

  const std::string& folder() const { return folder_; }
  // The names of the tables there, sorted.
  std::vector<std::string> names() const;
  // The table of that name; nothing when it is missing or not exactly
  // 2048 bytes long. "none" gives the identity.
  std::optional<halftone::ColorTable> load(std::string_view name) const;
  // Keeps the bytes as the table `name`, in place of one of that name only
  // when `replace`; "" when done, else why not. The file is written whole
  // or not at all.
  std::string store(std::string_view name, std::span<const uint8_t> bytes, bool replace = false) const;
  bool remove(std::string_view name) const;
  // The 2048 bytes of a table, for showing it.
  std::optional<std::vector<uint8_t>> bytes(std::string_view name) const;

 private:
  std::string pathOf(std::string_view name) const;
  std::string folder_;
};

}  // namespace printerapp
