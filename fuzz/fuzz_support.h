#pragma once
// What the fuzz targets share: a reader that draws choices from the input,
// a scratch folder that lives as long as the fuzzing process, and the check
// that turns a broken invariant into a crash libFuzzer records.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

// Reads the input front to back. Past its end every byte reads as 0, so any
// input, however short, makes a complete set of choices.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t u16() {
    const uint16_t low = byte();
    return static_cast<uint16_t>(low | byte() << 8);
  }
  // One entry of a table, chosen by the next byte.
  template <typename T, size_t N>
  const T& pick(const T (&table)[N]) {
    return table[byte() % N];
  }
  // Up to n bytes (fewer at the end of the input).
  std::string_view take(size_t n);
  // Everything not read yet.
  std::string_view rest();
  bool atEnd() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The input cut at every occurrence of the separator byte.
std::vector<std::string_view> splitInput(const uint8_t* data, size_t size, char separator);

// A folder under the temporary directory, made on first use and removed
// when the process ends normally. One per process: libFuzzer's workers and
// forked jobs each get their own.
class ScratchFolder {
 public:
  static ScratchFolder& instance();
  ~ScratchFolder();

  const std::filesystem::path& path() const { return path_; }
  // Removes everything inside the folder.
  void clear() const;
  void write(std::string_view relative, std::string_view bytes) const;
  // The file's bytes, empty when it cannot be read.
  std::string read(std::string_view relative) const;
  bool exists(std::string_view relative) const;
  // The names directly inside the folder.
  std::vector<std::string> names() const;

 private:
  ScratchFolder();
  std::filesystem::path path_;
};

// A broken invariant: prints what broke and aborts, which libFuzzer reports
// as a crash with the input that caused it.
[[noreturn]] void fail(const std::string& what);
inline void check(bool condition, const char* what) {
  if (!condition) fail(what);
}

}  // namespace fuzzing
