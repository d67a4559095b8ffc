#include "frontend/whole_file.h"

#include <string>

#include "platform/dos/dos_drives.h"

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
  // A new file: a link or a file planted under the temporary name is
  // removed, never written through.
  auto file = drives.createTemporary(temporary);
  if (!file) return false;
  const auto size = static_cast<int32_t>(content.size());
  bool written = file->write(content.data(), size) == size;
  written = file->close() && written;
  // The old file goes only once the new one is complete; rename never
  // replaces a name that exists. A temporary file that did not take the
  // name is removed with the object.
  if (written) {
    drives.remove(dosPath);
    if (drives.rename(temporary, dosPath)) return true;
  }
  return false;
}

}  // namespace frontend
