#pragma once
// The copies of a multi-copy job: the temporary job file sent to the
// printer port once per sheet through the command interpreter, then the
// temporary files deleted.
#include <cstdint>

#include "converter/driver/korvo_run.h"

namespace driver {

// The number of sheets that carry `copies` images, `acrossCount` side by
// side. An acrossCount below 1 (no image fits across) counts as 1, so
// every copy is a sheet of its own; the run sequence refuses such a copies
// job before it prints.
int32_t sheetCount(int16_t copies, int16_t acrossCount);

// Clears the screen, shows "Sending multiple copies to LPTn:" and for
// each sheet logs it (kind 5), shows "Now Printing ..." and has the
// command interpreter run "copy /b ~Temp.rle lptn:"; then "del ~*.rle".
// The interpreter's own lines go to the screen. Returns false when a sheet
// did not reach the port (each such sheet is logged and reported after the
// run).
bool printCopies(KorvoRun& run, int16_t copies, int16_t acrossCount, int16_t lptPort);

}  // namespace driver
