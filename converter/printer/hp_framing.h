#pragma once
// Job header and trailer of the HP DesignJet 650C: printer reset, an
// HP-GL/2 section for origin and quality, an indexed colour raster of four
// planes with a 16-entry palette, the raster size and one blank row.
#include <cstdint>

#include "converter/printer/output_channel.h"

namespace printer {

// The colour the job's palette gives a dot by its four plane bits (C is
// bit 0, M bit 1, Y bit 2, K bit 3), 0..255 per primary.
struct PaletteColor {
  int red, green, blue;
};
PaletteColor hpPaletteColor(int index);
// The blank raster rows the header sends before the image's rows.
constexpr int32_t kHpHeaderBlankRows = 1;

// Sends the header, one write per item: set-up and image configuration
// (42 bytes), palette push, the 16 palette entries, raster set-up, and a
// blank row as four writes.
void beginHpJob(OutputChannel& channel, int32_t rasterWidth, int32_t imageLength, int16_t resolution);
// Ends raster graphics and advances the page (one write).
void endHpJob(OutputChannel& channel);

}  // namespace printer
