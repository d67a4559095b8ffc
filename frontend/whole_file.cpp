#include "frontend/whole_file.h"

#include <string>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_path.h"

namespace frontend {

bool writeWholeFile(platform::Machine& machine, std::string_view dosPath, std::string_view temporaryName,
                    std::string_view content) {
  const auto& drives = machine.drives();
  const std::string temporary = std::string(platform::folderPart(dosPath)) + std::string(temporaryName);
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
