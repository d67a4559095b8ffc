/*
 * Makes table names out of file names and keeps each table as one file in a single folder. A name
 * passes isColorTableName before bytes, store or remove builds a path from it, and load gets its
 * data through bytes, so a name with a slash never becomes a path. The object holds only the
 * folder's path; each call works on the files as they are at that moment.
 */
#include "printerapp/color_table_library.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/host_file.h"

namespace printerapp {
namespace {

constexpr size_t kMaxNameLength = 40;
constexpr std::string_view kExtension = ".tbl";

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

bool isAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

bool isColorTableName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength || name == kNoColorTable) return false;
  if (!isAlphanumeric(name.front())) return false;
  return std::all_of(name.begin(), name.end(), isNameCharacter);
}

// In "Photo Glossy.Tbl" the ending goes, the space is remembered as a gap, and "photo-glossy"
// comes out.
std::string colorTableNameFor(std::string_view fileName) {
  if (const size_t slash = fileName.find_last_of("/\\"); slash != std::string_view::npos)
    fileName = fileName.substr(slash + 1);
  // A dot in first place starts no ending: ".tbl" stays whole here and becomes "tbl" once its
  // leading dot is trimmed.
  if (const size_t dot = fileName.rfind('.'); dot != std::string_view::npos && dot > 0)
    fileName = fileName.substr(0, dot);
  std::string name;
  bool gap = false;
  for (char c : fileName) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (isAlphanumeric(c) || c == '_' || c == '.') {
      // The '-' waits for the next kept character, so a run gives one and a trailing run none. A
      // '-' in the input is a gap too: "a - b" becomes "a-b".
      if (gap && !name.empty()) name += '-';
      gap = false;
      name += c;
    } else {
      gap = true;
    }
  }
  while (!name.empty() && !isAlphanumeric(name.front())) name.erase(name.begin());
  // Cut before the end is trimmed: when the 40th character is a '-', it goes too and 39 are left.
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  while (!name.empty() && !isAlphanumeric(name.back())) name.pop_back();
  if (name == kNoColorTable) name += "-table";
  return name;
}

std::string ColorTableLibrary::pathOf(std::string_view name) const {
  return folder_ + "/" + std::string(name) + std::string(kExtension);
}

std::vector<std::string> ColorTableLibrary::names() const {
  std::vector<std::string> found;
  for (const std::string& file : platform::regularFilesIn(folder_)) {
    if (file.size() <= kExtension.size() || !file.ends_with(kExtension)) continue;
    const std::string name = file.substr(0, file.size() - kExtension.size());
    // Only the name is checked, so a file of the wrong length is listed though load refuses it.
    // The files store writes to first begin with a dot and fail this check.
    if (isColorTableName(name)) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::optional<std::vector<uint8_t>> ColorTableLibrary::bytes(std::string_view name) const {
  if (!isColorTableName(name)) return std::nullopt;
  auto data = platform::readHostFile(pathOf(name), halftone::ColorTable::kFileBytes);
  if (!data || data->size() != halftone::ColorTable::kFileBytes) return std::nullopt;
  return data;
}

std::optional<halftone::ColorTable> ColorTableLibrary::load(std::string_view name) const {
  if (name == kNoColorTable) return halftone::ColorTable::identity();
  const auto data = bytes(name);
  if (!data) return std::nullopt;
  return halftone::ColorTable::fromFileBytes(*data);
}

std::string ColorTableLibrary::store(std::string_view name, std::span<const uint8_t> bytes, bool replace) const {
  if (!isColorTableName(name)) return "A table name is 1 to 40 letters, digits, '-', '_' or '.'";
  if (bytes.size() != halftone::ColorTable::kFileBytes)
    return "A colour table is exactly 2048 bytes; this file has " + std::to_string(bytes.size());
  if (!replace && platform::readHostFile(pathOf(name), 0))
    return "There is a table \"" + std::string(name) + "\" already: tick Replace to put this one in its place";
  platform::makePrivateFolders(folder_);
  const std::string path = pathOf(name);
  // Written under a new name beside it, then put in its place.
  const auto file = platform::newFileNamedAfter(folder_ + "/." + std::string(name) + ".");
  if (!file) return "Cannot write in " + folder_ + ": " + std::strerror(errno);
  const auto size = static_cast<int32_t>(bytes.size());
  // A short write returns before commitTo, so a table already there stays until all 2048 bytes of
  // the new one are written.
  if (file->write(bytes.data(), size) != size || !file->commitTo(path)) return "Cannot write " + path;
  return {};
}

bool ColorTableLibrary::remove(std::string_view name) const {
  return isColorTableName(name) && platform::removeHostFile(pathOf(name));
}

}  // namespace printerapp
