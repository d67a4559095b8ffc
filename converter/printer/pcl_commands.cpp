/*
 * Builds the raster set-up string that both job headers send as a single write.
 */
#include "converter/printer/pcl_commands.h"

#include "helpers/number_text.h"

namespace printer {

std::string rasterSetUp(int32_t rasterWidth, int32_t imageLength, int16_t resolution, int start) {
  using helpers::trimmedNumberText;
  // A std::string rather than the bare char, because adding a char to a literal would be pointer
  // arithmetic, not concatenation.
  const std::string esc(1, kEsc);
  return esc + "*r" + trimmedNumberText(rasterWidth) + "S" + esc + "*r" + trimmedNumberText(imageLength) + "T" + esc +
         "*b0M" + esc + "*t" + trimmedNumberText(resolution) + "R" + esc + "*r" + trimmedNumberText(start) + "A";
}

}  // namespace printer
