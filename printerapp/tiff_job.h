#pragma once
// A native job: an uncompressed 8-bit CMYK TIFF printed as Korvo prints it
// without /S (one pixel per dot), with the same checks and the same bytes;
// more than one copy as Korvo's /C makes them: as many images side by
// side as fit across the paper, and as many such sheets as the copies
// need, each sheet a whole job. Monochrome turns every pixel into black
// ink as the raster pages' monochrome does.
#include <cstdint>
#include <functional>
#include <string>

#include "converter/halftone/color_table.h"
#include "converter/printer/output_channel.h"
#include "platform/dos/dos_file.h"
#include "printerapp/print_settings.h"

namespace printerapp {

struct TiffJobResult {
  enum class Outcome {
    kPrinted,       // every sheet whole
    kStopped,       // stopped between rows: the rows so far, then the trailer
    kRefused,       // not a file the converter prints; nothing was sent
    kOutputFailed,  // some data did not reach the printer
  };
  Outcome outcome = Outcome::kPrinted;
  std::string message;  // why, for the job's message ("" when printed)
  int32_t sheets = 0;   // sheets whose job was begun
};

struct TiffJobCallbacks {
  // Asked between rows; true ends the job there.
  std::function<bool()> stopRequested;
  // After each sheet's rows: the sheet (from 1) and the sheet count.
  std::function<void(int32_t sheet, int32_t sheets)> sheetDone;
};

// Prints the TIFF in `image` to `sink` (closed at the end).
TiffJobResult printTiff(platform::File& image, const PrintSettings& settings, int32_t copies,
                        const halftone::ColorTable& colorTable, printer::ByteSink& sink,
                        const TiffJobCallbacks& callbacks);

}  // namespace printerapp
