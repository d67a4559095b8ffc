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

enum class CopiesOutcome {
  kPrinted,  // every sheet reached the port
  kLost,     // a sheet did not (each is logged and reported after the run)
  kStopped,  // Escape while the port took no data, or an ending signal
};

// Clears the screen, shows "Sending multiple copies to LPTn:" and for
// each sheet shows "Now Printing ...", has the command interpreter run
// "copy /b ~Temp.rle lptn:" and logs the sheet (kind 5) once it has reached
// the port; then "del ~*.rle". The interpreter's own lines go to the
// screen. A port that takes no data is waited for with the keyboard alive;
// a stopped copy is logged as not printed and ends the step, leaving the
// temporary file to the caller.
CopiesOutcome printCopies(KorvoRun& run, int16_t copies, int16_t acrossCount, int16_t lptPort);

}  // namespace driver
