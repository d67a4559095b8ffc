/*
 * Makes the text of the tag report out of numbers that the caller passes in. The heading comes
 * first, then one tagReportLine per directory entry, whose description usually comes from
 * tagDescription. That function tries the tags whose text depends on their value before it
 * searches the fixed table. Nothing is kept between calls, so the size shown for tag 296 depends
 * on how much of info the caller has filled in by then.
 */
#include "converter/tiff/tag_report.h"

#include "helpers/number_text.h"

namespace tiff {
namespace {

using helpers::formatPicture;
using helpers::numberText;

// Descriptions that depend on the tag alone.
struct TagName {
  int16_t tag;
  const char* text;
};
// Tags 262, 296 and 317 are left out because tagDescription answers them before it gets here; a
// row for one of them would never be reached. The first match wins.
constexpr TagName kTagNames[] = {
    {254, "NewSubfileType"},
    {255, "SubfileType"},
    {256, "Image Width"},
    {257, "Scan Lines"},
    {258, "Bits Per Sample"},
    {259, "Non Compressed"},
    {263, "RNDMaping"},
    {264, "Cell Width"},
    {265, "Cell Length"},
    {266, "Fill Order"},
    {269, "Document Name"},
    {270, "Image Description"},
    {271, "Make"},
    {272, "Model"},
    {273, "Strip Offsets"},
    {274, "Orientation"},
    {277, "Samples Per Pixel"},
    {278, "Rows Per Strip"},
    {279, "Strip byte counts"},
    {280, "Min Sample Value"},
    {281, "Max Sample Value"},
    {282, "X Resolution"},
    {283, "Y Resolution"},
    {284, "Planar Configuration"},
    {286, "X Pos"},
    {287, "Y Pos"},
    {290, "Gray Response Unit"},
    {291, "Gray Response Curves"},
    {301, "Color Response Curves"},
    {306, "DateTime"},
    {315, "Artist "},
    {316, "HostComputer "},
    {318, "White Point"},
    {319, "Primary Chromaticities"},
    {320, "Color Map"},
};

std::string photometricText(int32_t value) {
  switch (value) {
    case 0:
    case 1: return "Black & White";
    case 2: return "True Color Image";
    case 3: return "Palette Color Image";
    case 4: return "Mask Image";
    // CMYK images, whose value is 5, get this general text too.
    default: return "Photometric Interpretation";
  }
}

std::string predictorText(int32_t value) {
  switch (value) {
    case 1: return "No Predictor";
    case 2: return "LZW Predictor";
    default: return "Predictor";
  }
}

}  // namespace

std::string tagReportHeading() {
  std::string heading;
  heading += "   Tag Data             Tag Descriptions";
  heading += kReportLineEnd;
  heading += " ID   Tp ln       data     ";
  heading += kReportLineEnd;
  heading += kReportLineEnd;
  return heading;
}

// The pictures take 4, 3, 4 and 11 places and two blanks follow, so the description starts at
// position 24. A number too long for its picture keeps its last digits behind a "%": a count of
// 12345 shows as "%345".
std::string tagReportLine(int16_t tag, int16_t type, int32_t count, int32_t data, std::string_view description) {
  std::string line = formatPicture(numberText(tag), "####");
  line += formatPicture(numberText(type), "###");
  line += formatPicture(numberText(count), "####");
  line += formatPicture(numberText(data), "###########");
  line += "  ";
  line += description;
  line += kReportLineEnd;
  return line;
}

std::string imageSizeText(int32_t unit, const TiffImageInfo& info) {
  if (unit == 1) {
    // No blank is needed before the width, since numberText starts a number that is not negative
    // with one; -5 gives "Image size-5". The resolutions play no part here.
    return "Image size" + numberText(info.imageWidth) + " X" + numberText(info.imageLength) + " Pixels";
  }
  if ((unit != 2 && unit != 3) || info.xResolution == 0 || info.yResolution == 0) return "Resolution Unit";
  // Both quotients in single precision; the length's is widened to double
  // before its text is made (15 digits, so it can round differently).
  const float across = static_cast<float>(info.imageWidth) / static_cast<float>(info.xResolution);
  const float down = static_cast<float>(info.imageLength) / static_cast<float>(info.yResolution);
  // For 640 x 480 pixels at 300 each way the quotients are 2.13 and 1.60, and the text is "Image
  // size  2.13  X  1.60 Inches".
  return "Image size" + formatPicture(numberText(across), "###.##") + "  X" +
         formatPicture(numberText(static_cast<double>(down)), "###.##") + (unit == 2 ? " Inches" : " Centimeters");
}

std::string tagDescription(int16_t tag, int32_t value, const TiffImageInfo& info) {
  switch (tag) {
    case 262: return photometricText(value);
    case 296: return imageSizeText(value, info);
    case 317: return predictorText(value);
    default: break;
  }
  for (const TagName& name : kTagNames)
    if (name.tag == tag) return name.text;
  return "Unsupported";
}

}  // namespace tiff
