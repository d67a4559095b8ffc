#pragma once
// Job header and trailer of the Encad NovaJet: five device set-up commands,
// the raster size, and raster graphics started at the left edge.
#include <cstdint>

#include "converter/printer/output_channel.h"

namespace printer {

// Sends the header in two writes: the device set-up (64 bytes), then the
// raster set-up.
void beginNovaJetJob(OutputChannel& channel, int32_t rasterWidth, int32_t imageLength, int16_t resolution);
// Ends raster graphics and resets the printer (one write).
void endNovaJetJob(OutputChannel& channel);

}  // namespace printer
