#pragma once
// Job header and trailer of the HP DesignJet 650C: printer reset, an
// HP-GL/2 section for origin and quality, an indexed colour raster of four
// planes with a 16-entry palette, the raster size and one blank row.
#include <cstdint>

#include "converter/printer/output_channel.h"

namespace printer {

// Sends the header, one write per item: set-up and image configuration
// (42 bytes), palette push, the 16 palette entries, raster set-up, and a
// blank row as four writes.
void beginHpJob(OutputChannel& channel, int32_t rasterWidth, int32_t imageLength, int16_t resolution);
// Ends raster graphics and advances the page (one write).
void endHpJob(OutputChannel& channel);

}  // namespace printer
