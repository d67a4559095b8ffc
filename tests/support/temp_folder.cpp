/*
 * Gives a test its own directory: the constructor has mkdtemp create it, the file methods resolve
 * names against its path, and the destructor deletes the tree. The sample lookup is independent of
 * it and treats an empty variable as unset.
 */
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvo-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // The error_code overload reports a failed removal here; a filesystem exception leaving a
  // destructor would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::write(std::string_view relative, std::string_view bytes) const {
  const auto target = path_ / relative;
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return target;
}

std::filesystem::path TempFolder::write(std::string_view relative, const std::vector<uint8_t>& bytes) const {
  return write(relative, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string TempFolder::read(std::string_view relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  // A missing file gives an empty string, just as an empty file does; exists() tells them apart.
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool TempFolder::exists(std::string_view relative) const { return std::filesystem::exists(path_ / relative); }

std::filesystem::path samplesFolder() {
  if (const char* explicitFolder = std::getenv("KORVO_SAMPLES"); explicitFolder && *explicitFolder)
    return explicitFolder;
  return std::filesystem::path(KORVO_SOURCE_DIR) / "tests" / "samples";
}

}  // namespace testing_support
