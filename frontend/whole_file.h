#pragma once
// Files the front end writes appear whole or not at all: the content goes
// to a temporary name in the same folder first and is then put in place.
#include <string_view>

#include "platform/pc/machine.h"

namespace frontend {

// Writes the file (a DOS path) by way of temporaryName (an 8.3 name, in the
// file's folder), which is made new: whatever has that name (a leftover, a
// planted link) is removed first, and nothing is written through a link.
// False when any step fails; nothing half-written is then left behind, and
// an old file stays unless it could be removed.
bool writeWholeFile(platform::Machine& machine, std::string_view dosPath, std::string_view temporaryName,
                    std::string_view content);

}  // namespace frontend
