#pragma once
// The settings of one conversion job, as the command line and parameter
// files give them (every field 0 or empty until a switch sets it).
#include <array>
#include <cstdint>
#include <string>

#include "helpers/printer_model.h"

namespace driver {

struct ConversionOptions {
  std::string imageFile;
  helpers::PrinterModel printerModel = helpers::kNoPrinter;
  int16_t lptPort = 0;
  int16_t resolution = 0;
  std::string outputFile;
  int16_t copies = 0;
  float gamma = 0.0f;
  float brightness = 0.0f;
  int16_t duplex = 0;
  int16_t quality = 0;
  std::string scaleText;
  float scaleFactor = 0.0f;
  std::string colorTableFile;
  int16_t tagReport = 0;
};

// The command-line fields, entries 1 to 30 (index 0 unused).
constexpr int kFieldCount = 30;
using FieldTable = std::array<std::string, kFieldCount + 1>;

}  // namespace driver
