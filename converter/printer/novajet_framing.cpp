/*
 * Frames a NovaJet raster job: fixed device set-up bytes and the shared raster set-up go out
 * before the rows, and one closing string after them.
 */
#include "converter/printer/novajet_framing.h"

#include "converter/printer/pcl_commands.h"

namespace printer {

void beginNovaJetJob(OutputChannel& channel, int32_t rasterWidth, int32_t imageLength, int16_t resolution) {
  // ESC*t5698r<p>p<v>V with (p, v) = (25, 4), (5, 0), (21, 1), (12, 5), (13, 1).
  channel.sendToOutput(
      "\x1B*t5698r25p4V"
      "\x1B*t5698r5p0V"
      "\x1B*t5698r21p1V"
      "\x1B*t5698r12p5V"
      "\x1B*t5698r13p1V");
  // The last argument becomes the digit in ESC*r0A; the HP header passes 1.
  channel.sendToOutput(rasterSetUp(rasterWidth, imageLength, resolution, 0));
}

void endNovaJetJob(OutputChannel& channel) { channel.sendToOutput("\x1B*rC\033E"); }

}  // namespace printer
