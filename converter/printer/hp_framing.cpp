#include "converter/printer/hp_framing.h"

#include <array>
#include <string>

#include "converter/printer/pcl_commands.h"
#include "helpers/number_text.h"

namespace printer {
namespace {

using namespace std::string_literals;

// Reset, HP-GL/2 (begin plot, pen up, origin, quality 100), back to PCL,
// no negative motion, then Configure Image Data: RGB, indexed by plane,
// 4 bits per index, 8 bits per primary.
const std::string kJobSetUp =
    "\033E"
    "\x1B%0BBP51PUPA0,0QL100"
    "\x1B%1A"
    "\x1B&a1N"
    "\x1B*v6W"
    "\x00\x00\x04\x08\x08\x08"s;

// Push the palette; render algorithm 13.
const std::string kPalettePush = "\x1B*p0P\x1B*t13J";

// Planes C, M, Y, K are index bits 0 to 3. A black dot with any colour dot
// prints as the colour alone; black only where no colour is set.
// clang-format off
constexpr std::array<PaletteColor, 16> kPalette = {{
    {255, 255, 255}, {0, 255, 255}, {255, 0, 255}, {0, 0, 255},
    {255, 255, 0},   {0, 255, 0},   {255, 0, 0},   {0, 0, 0},
    {0, 0, 0},       {0, 255, 255}, {255, 0, 255}, {0, 0, 255},
    {255, 255, 0},   {0, 255, 0},   {255, 0, 0},   {0, 0, 0},
}};
// clang-format on

std::string paletteCommand(int index) {
  using helpers::trimmedNumberText;
  const PaletteColor& e = kPalette[static_cast<size_t>(index)];
  return "\x1B*v" + trimmedNumberText(e.red) + "a" + trimmedNumberText(e.green) + "b" + trimmedNumberText(e.blue) +
         "c" + trimmedNumberText(index) + "I";
}

}  // namespace

PaletteColor hpPaletteColor(int index) { return kPalette[static_cast<size_t>(index & 15)]; }

void beginHpJob(OutputChannel& channel, int32_t rasterWidth, int32_t imageLength, int16_t resolution) {
  channel.sendToOutput(kJobSetUp);
  channel.sendToOutput(kPalettePush);
  for (int index = 0; index < 16; ++index) channel.sendToOutput(paletteCommand(index));
  channel.sendToOutput(rasterSetUp(rasterWidth, imageLength, resolution, 1));
  channel.sendToOutput("\x1B*b0V");
  channel.sendToOutput("\x1B*b0V");
  channel.sendToOutput("\x1B*b0V");
  channel.sendToOutput("\x1B*b0W");
}

void endHpJob(OutputChannel& channel) { channel.sendToOutput("\x1B*rC\x1B%0BPG;"); }

}  // namespace printer
