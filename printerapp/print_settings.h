#pragma once
// The settings of one print job of the printer application, in the
// converter's terms: printer family, resolution, row repetitions (the
// quality switch), gamma and brightness.
#include <cstdint>
#include <string>
#include <string_view>

#include "helpers/printer_model.h"

namespace printerapp {

// Lengths on paper are in hundredths of a millimetre, as IPP gives them.
constexpr int32_t kHundredthsPerInch = 2540;
// The printers' hardware margin on every side: 0.2 inch, so that 35.6 of
// 36 inches are printable, the printable width Korvo lays its copies out in.
constexpr int32_t kHardwareMargin = 508;

struct PrintSettings {
  helpers::PrinterModel printerModel = helpers::kHpDesignJet650C;
  int16_t resolution = 300;  // dots per inch: 75, 150 or 300
  int16_t quality = 1;       // each dithered row is printed this many times
  float gamma = 1.0f;        // as Korvo's /G after its limits
  float brightness = 1.0f;   // as Korvo's /B after its limits
  bool monochrome = false;   // black ink only
  // The width of the paper the job prints on (the loaded roll or sheet).
  int32_t paperWidth = 36 * kHundredthsPerInch;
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

// Why a text typed as a printer's gamma or brightness is refused ("" when
// it is taken): it must be a number, one that Korvo's limits keep as it is
// (a gamma other than 0 and at most 4, a brightness above 0).
std::string gammaTextRefusal(std::string_view text);
std::string brightnessTextRefusal(std::string_view text);

// 75, 150 and 300 dots per inch, the same across and down.
bool isPrinterResolution(int across, int down);

// The printable width of paper this wide in inches, in single precision:
// the width less the margins of both sides (35.6 for 36-inch paper).
float printableInches(int32_t paperWidth);
// A length in dots at the resolution, rounded down.
int32_t dotsOf(int32_t hundredths, int16_t resolution);

// The part of a page that is printed: the page less the printers'
// margins. Page pixel (left, top) is the first dot the printer prints.
struct PageArea {
  int32_t pageWidth = 0, pageHeight = 0;  // the whole page, dots and lines
  int32_t left = 0, top = 0;              // the margins cut off
  int32_t width = 0, height = 0;          // what is printed
};
// The printed part of a page of that size at the resolution; empty (no
// width or no height) when the margins leave nothing.
PageArea printedArea(int32_t pageWidth, int32_t pageHeight, int16_t resolution);
// Why a printed part this wide does not fit the paper, "" when it does:
// it may be as wide as the paper's printable width.
std::string paperWidthRefusal(int64_t width, int16_t resolution, int32_t paperWidth);

// Why a page of this size cannot be printed, "" when it can: the line
// buffers hold 1 to 16382 dots, and a page has at least one line.
std::string pageSizeRefusal(int64_t width, int64_t height, int16_t quality);

}  // namespace printerapp
