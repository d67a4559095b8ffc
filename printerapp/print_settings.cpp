#include "printerapp/print_settings.h"

#include <climits>

#include "converter/halftone/scaling.h"
#include "converter/rules/switch_limits.h"
#include "helpers/number_text.h"

namespace printerapp {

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

bool isPrinterResolution(int across, int down) {
  return across == down && (across == 75 || across == 150 || across == 300);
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
