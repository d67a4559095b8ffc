/*
 * Hands out pieces of a fuzz input, keeps a folder of files on disk for the targets, and ends the
 * process when an invariant breaks. The pieces are views into the caller's buffer, not copies, so
 * they hold only as long as that buffer does. The folder is one object per process, so files
 * written for one input are still there for the next until clear() runs.
 */
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fuzzing {

// Clamps to what is left: with 10 bytes, 8 of them read, take(5) returns 2 and moves to the end,
// and later calls return empty views.
std::string_view FuzzInput::take(size_t n) {
  const size_t count = std::min(n, size_ - std::min(at_, size_));
  const std::string_view part(reinterpret_cast<const char*>(data_) + at_, count);
  at_ += count;
  return part;
}

std::string_view FuzzInput::rest() { return take(size_); }

// Yields one part more than there are separators, empty ones included, so even empty input gives
// one part and callers may use parts[0] unchecked.
std::vector<std::string_view> splitInput(const uint8_t* data, size_t size, char separator) {
  std::vector<std::string_view> parts;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (;;) {
    const size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

ScratchFolder& ScratchFolder::instance() {
  static ScratchFolder folder;
  return folder;
}

ScratchFolder::ScratchFolder() {
  // mkdtemp overwrites the X's in place, so the pattern must be a writable string, and path_ is
  // set only afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "korvo-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Keeps the folder itself, so path() stays valid.
void ScratchFolder::clear() const {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

void ScratchFolder::write(std::string_view relative, std::string_view bytes) const {
  const auto target = path_ / relative;
  std::error_code ignored;
  // Lets a name such as "SUB/Q" be written without making SUB first.
  std::filesystem::create_directories(target.parent_path(), ignored);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchFolder::read(std::string_view relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool ScratchFolder::exists(std::string_view relative) const {
  std::error_code ignored;
  return std::filesystem::exists(path_ / relative, ignored);
}

// The order is whatever the directory iteration gives; sort before comparing.
std::vector<std::string> ScratchFolder::names() const {
  std::vector<std::string> found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
    found.push_back(entry.path().filename().string());
  return found;
}

void fail(const std::string& what) {
  std::fprintf(stderr, "\n*** invariant broken: %s\n", what.c_str());
  std::fflush(stderr);
  // abort runs no static destructors, so the scratch folder stays on disk after a failure.
  std::abort();
}

}  // namespace fuzzing
