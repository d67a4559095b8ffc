#pragma once
// The two printer families, one row each: everything in which their jobs
// differ (header, trailer, blank rows, the order of the planes, how a dot's
// colour is printed, the names they go by) and, beside it, the identity the
// printer application gives each over IPP.
#include <array>
#include <cstdint>
#include <span>

#include "converter/halftone/cmyk_line.h"
#include "converter/printer/hp_framing.h"
#include "converter/printer/output_channel.h"
#include "helpers/printer_model.h"

namespace printer {

struct PrinterFamily {
  helpers::PrinterModel printerModel;
  // How Korvo's status screen names it ("Output to HP Design Jet on LPT1").
  const char* screenName;
  // The job header and trailer.
  void (*beginJob)(OutputChannel& channel, int32_t rasterWidth, int32_t imageLength, int16_t resolution);
  void (*endJob)(OutputChannel& channel);
  // Blank raster rows the header sends before the image's rows.
  int32_t headerBlankRows;
  // The inks in the order their planes are sent; the last ends the row.
  std::array<int, halftone::kInkCount> planeOrder;
  // The colour a dot prints by its plane bits (C bit 0 .. K bit 3), where
  // the job's palette decides it; nullptr where every plane prints its ink.
  PaletteColor (*paletteColor)(int index);
  // A job straight to a port first shows the pen test.
  bool penTest;

  // The printer application's driver: its name, make and model, and the
  // IEEE 1284 device ID it answers, with the model text that identifies a
  // device of the family in a device's own ID.
  const char* driverName;
  const char* makeAndModel;
  const char* deviceId;
  const char* deviceModel;
};

// Both families, in the order of their printer models.
std::span<const PrinterFamily> printerFamilies();
// The family of a printer model; nullptr for any other value, which
// produces no printer data.
const PrinterFamily* printerFamily(helpers::PrinterModel printerModel);

}  // namespace printer
