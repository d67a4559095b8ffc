#pragma once
// A plain, slow model of the whole conversion (TIFF bytes and switches in,
// printer bytes out), written straight from the rules without any of the
// production code's shortcuts. Tests compare the real program with it.
#include <cstdint>
#include <string>
#include <vector>

namespace reference {

struct JobSettings {
  int printerModel = 1;
  int resolution = 300;
  int quality = 1;
  float gamma = 1.0f;
  float brightness = 1.0f;
  bool duplex = false;
  std::string scaleText;            // "S24x36" or empty
  std::vector<uint8_t> colorTable;  // 2048 bytes or empty for none
  float printableInches = 35.6f;    // the paper's printable width (Korvo's paper)
};

// The printer data of a whole job (no key pressed).
std::vector<uint8_t> printerData(const std::vector<uint8_t>& tiff, const JobSettings& settings);

}  // namespace reference
