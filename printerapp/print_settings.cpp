/*
 * Turns the text and sizes of a print job into values the converter takes, and says in words why a
 * setting or page cannot be printed. A refusal is a message for the user, and an empty string
 * means accepted. Lengths come in hundredths of a millimetre and become dots at the job's
 * resolution; a page first loses its margins, and the width left is then held against what the
 * paper prints. Nothing here keeps state between calls.
 */
#include "printerapp/print_settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "converter/halftone/scaling.h"
#include "converter/rules/switch_limits.h"
#include "helpers/number_text.h"

namespace printerapp {

// Draft repeats a row most; a value that is neither draft nor normal gives 1.
int16_t rowRepetitions(int printQuality) {
  switch (printQuality) {
    case kQualityDraft: return 3;
    case kQualityNormal: return 2;
    default: return 1;
  }
}

namespace {

float number(std::string_view text) { return static_cast<float>(helpers::numericValue(text)); }

}  // namespace

float gammaSetting(std::string_view text) { return rules::limitedGamma(number(text)); }

float brightnessSetting(std::string_view text) { return rules::limitedBrightness(number(text)); }

namespace {

// The number a whole text is (blanks around it allowed), if it is one.
std::optional<double> plainNumber(std::string_view text) {
  // strtod needs a terminated string, which a string_view does not promise.
  const std::string copy(text);
  const char* start = copy.c_str();
  while (*start == ' ') ++start;
  if (!*start) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  while (*end == ' ') ++end;
  // Refuses trailing text ("1.5a"), infinities and NaN, and hexadecimal, which strtod would read
  // ("0x10" as 16).
  if (*end || !std::isfinite(value) || std::strchr(start, 'x') || std::strchr(start, 'X')) return std::nullopt;
  return value;
}

}  // namespace

std::string gammaTextRefusal(std::string_view text) {
  const auto value = plainNumber(text);
  // Negative numbers pass; 4 itself is still accepted.
  if (!value || *value == 0 || *value > 4) return "Gamma is a number up to 4, not 0 (1 is normal)";
  return {};
}

std::string brightnessTextRefusal(std::string_view text) {
  const auto value = plainNumber(text);
  if (!value || *value <= 0) return "Brightness is a number above 0 (1 is normal, above 1 lighter)";
  return {};
}

bool isPrinterResolution(int across, int down) {
  return across == down && (across == 75 || across == 150 || across == 300);
}

float printableInches(int32_t paperWidth) {
  return static_cast<float>(paperWidth - 2 * kHardwareMargin) / static_cast<float>(kHundredthsPerInch);
}

// Rounds down: 1000 hundredths at 300 dpi is 300000 / 2540 = 118 dots. The product is 64-bit so
// that a long roll cannot overflow it.
int32_t dotsOf(int32_t hundredths, int16_t resolution) {
  return static_cast<int32_t>(static_cast<int64_t>(hundredths) * resolution / kHundredthsPerInch);
}

PageArea printedArea(int32_t pageWidth, int32_t pageHeight, int16_t resolution) {
  PageArea area;
  area.pageWidth = pageWidth;
  area.pageHeight = pageHeight;
  area.left = area.top = dotsOf(kHardwareMargin, resolution);
  // Held at 0 for a page smaller than its two margins, so callers test for an area below 1.
  area.width = std::max(pageWidth - 2 * area.left, int32_t{0});
  area.height = std::max(pageHeight - 2 * area.top, int32_t{0});
  return area;
}

// The width is the one left after the margins; exactly the printable dots still fits.
std::string paperWidthRefusal(int64_t width, int16_t resolution, int32_t paperWidth) {
  const int32_t printable = halftone::printableDots(resolution, printableInches(paperWidth));
  if (width <= printable) return {};
  const auto inchesText = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return std::string(text);
  };
  return "The page is " + inchesText(static_cast<double>(width) / resolution) + " inches wide once its margins are " +
         "off: the paper prints " + inchesText(static_cast<double>(printableInches(paperWidth))) + " inches (" +
         std::to_string(printable) + " dots at " + std::to_string(resolution) + " dpi)";
}

std::string pageSizeRefusal(int64_t width, int64_t height, int16_t quality) {
  if (width < 1 || width > halftone::kMaxLineWidth)
    return "The page is " + std::to_string(width) + " dots wide: the printer takes 1 to " +
           std::to_string(halftone::kMaxLineWidth) + " dots per line";
  if (height < 1) return "The page has no lines";
  // The line counter runs on past the last line by up to one quality step.
  if (height > INT32_MAX - quality) return "The page is too long to count its lines";
  return {};
}

}  // namespace printerapp
