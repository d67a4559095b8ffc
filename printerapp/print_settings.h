#pragma once
// The settings of one print job of the printer application, in the
// converter's terms: printer family, resolution, row repetitions (the
// quality switch), gamma and brightness.
#include <cstdint>
#include <string>
#include <string_view>

#include "helpers/printer_model.h"

namespace printerapp {

struct PrintSettings {
  helpers::PrinterModel printerModel = helpers::kHpDesignJet650C;
  int16_t resolution = 300;  // dots per inch: 75, 150 or 300
  int16_t quality = 1;       // each dithered row is printed this many times
  float gamma = 1.0f;        // as Korvo's /G after its limits
  float brightness = 1.0f;   // as Korvo's /B after its limits
  bool monochrome = false;   // black ink only
};

// IPP print-quality values.
constexpr int kQualityDraft = 3, kQualityNormal = 4, kQualityHigh = 5;

// The row repetitions of a print-quality: high 1 (every row computed,
// Korvo's default), normal 2, draft 3. Other values count as high.
int16_t rowRepetitions(int printQuality);

// Gamma and brightness from their text, read as Korvo reads /G and /B (the
// number at the start of the text, 0 when there is none) and held to the
// same limits: gamma 0 becomes 1 and above 4 becomes 4; a brightness of 0
// or less becomes 1.
float gammaSetting(std::string_view text);
float brightnessSetting(std::string_view text);

// 75, 150 and 300 dots per inch, the same across and down.
bool isPrinterResolution(int across, int down);

// Why a page of this size cannot be printed, "" when it can: the line
// buffers hold 1 to 16382 dots, and a page has at least one line.
std::string pageSizeRefusal(int64_t width, int64_t height, int16_t quality);

}  // namespace printerapp
