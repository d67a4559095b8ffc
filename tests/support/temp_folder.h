#pragma once
// A fresh folder under the system's temporary directory, removed with its
// contents when the object goes.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the folder (creating folders on the way) and returns its path.
  std::filesystem::path write(std::string_view relative, std::string_view bytes) const;
  std::filesystem::path write(std::string_view relative, const std::vector<uint8_t>& bytes) const;
  std::string read(std::string_view relative) const;
  bool exists(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

// The TIFFs other tools wrote (tests/samples, with a README of what each
// must give), or the folder that KORVO_SAMPLES names.
std::filesystem::path samplesFolder();

}  // namespace testing_support
