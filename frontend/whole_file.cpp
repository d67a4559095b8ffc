#include "frontend/whole_file.h"

#include <string>

namespace frontend {

std::string_view folderOf(std::string_view dosPath) {
  const size_t slash = dosPath.rfind('\\');
  if (slash != std::string_view::npos) return dosPath.substr(0, slash + 1);
  if (dosPath.size() >= 2 && dosPath[1] == ':') return dosPath.substr(0, 2);
  return {};
}

bool writeWholeFile(platform::Machine& machine, std::string_view dosPath, std::string_view temporaryName,
                    std::string_view content) {
  const auto& drives = machine.drives();
  const std::string temporary = std::string(folderOf(dosPath)) + std::string(temporaryName);
  auto file = drives.create(temporary);
  if (!file) return false;
  const auto size = static_cast<int32_t>(content.size());
  bool written = file->write(content.data(), size) == size;
  written = file->close() && written;
  // The old file goes only once the new one is complete; rename never
  // replaces a name that exists.
  if (written) {
    drives.remove(dosPath);
    if (drives.rename(temporary, dosPath)) return true;
  }
  drives.remove(temporary);
  return false;
}

}  // namespace frontend
