#pragma once
// The colour table of a job, read from the machine's DOS drives.
#include <string>
#include <string_view>

#include "converter/halftone/color_table.h"
#include "platform/pc/machine.h"

namespace driver {

// Settles the table for a /T name as halftone::loadColorTable does, on the
// machine's drives; the user's default is the "Korvo.Tbl" of an installed
// program's configuration folder. When the table could not be read whole
// (the choice's readFailed), *readFailure says what the host said.
halftone::ColorTableChoice loadColorTable(platform::Machine& machine, std::string_view name,
                                          std::string* readFailure = nullptr);

}  // namespace driver
