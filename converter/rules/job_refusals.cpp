/*
 * Tests a job's file, layout and sizes, and words what it finds. Each check returns the first
 * Refusal that applies, or nullopt when it finds none, so the order of the tests inside a check
 * decides what the user is told. refusalText then turns the Refusal into words, an exit status and
 * the way to show them. The numbered errors take words and status from errorMessage and
 * exitStatusOf, which keeps them the same in both places.
 */
#include "converter/rules/job_refusals.h"

#include <climits>

namespace rules {
namespace {

RefusalText numbered(ErrorCode code, std::string_view colorTableFile) {
  std::string line = errorMessage(code, colorTableFile);
  // Takes off the indent that errorMessage puts in front, so the words start at "Errcode".
  line.erase(0, line.find_first_not_of(' '));
  return {line, exitStatusOf(code), code, false};
}

RefusalText prompted(std::string words) {
  return {std::move(words), platform::status::kNoJobRoom, std::nullopt, false};
}

// Made from the constant that the width checks compare with, so the words follow when the limit
// changes.
const std::string kLongestLine = std::to_string(halftone::kMaxLineWidth);

// Inks in planes of their own: each row of the file holds one ink.
bool isPlanar(const tiff::TiffImageInfo& info) { return info.planarConfiguration == 2 && info.samplesPerPixel > 1; }

}  // namespace

RefusalText refusalText(Refusal refusal, std::string_view colorTableFile) {
  switch (refusal) {
    case Refusal::kNotTiff: return {"The file is not a TIFF", platform::status::kNotTiff, std::nullopt, true};
    case Refusal::kCompressed: return numbered(ErrorCode::kCompressed, colorTableFile);
    case Refusal::kMultiChannel:
      return {"Cannot handle multi channel Tifs", platform::status::kMultiChannel, std::nullopt, true};
    case Refusal::kNotCmyk: return numbered(ErrorCode::kNotCmyk, colorTableFile);
    case Refusal::kImageWidth: return prompted("Image width must be 1 to " + kLongestLine + " pixels");
    case Refusal::kNothingToPrint: return prompted("Output size is zero: nothing to print");
    case Refusal::kOutputTooWide: return prompted("Output too wide: at most " + kLongestLine + " dots per line");
    case Refusal::kOutputTooLong: return prompted("Output too long to count its lines");
    case Refusal::kNoCopyFits: return prompted("Image wider than the paper: no copy fits across");
    case Refusal::kInvalidColorTable: return numbered(ErrorCode::kInvalidColorTable, colorTableFile);
    case Refusal::kUnreadable:
      return {"Cannot read the image file", platform::status::kInputFailed, std::nullopt, false};
  }
  return {};
}

std::optional<Refusal> readRefusal(tiff::TiffOutcome outcome) {
  switch (outcome) {
    case tiff::TiffOutcome::Ok: return std::nullopt;
    case tiff::TiffOutcome::NotTiff: return Refusal::kNotTiff;
    case tiff::TiffOutcome::Compressed: return Refusal::kCompressed;
    case tiff::TiffOutcome::ReadFailed: return Refusal::kUnreadable;
  }
  return std::nullopt;
}

std::optional<Refusal> layoutRefusal(const tiff::TiffImageInfo& info) {
  if (tiff::isMultiChannel(info)) return Refusal::kMultiChannel;
  // The CMYK test does not cover how the inks are stored, so planes need a test of their own: 8
  // bits by 4 samples in separate planes is still refused.
  if (!tiff::isCmykLayout(info) || isPlanar(info)) return Refusal::kNotCmyk;
  return std::nullopt;
}

std::optional<std::string> layoutAdvice(const tiff::TiffImageInfo& info) {
  if (tiff::isMultiChannel(info))
    return std::to_string(info.samplesPerPixel) +
           " samples per pixel: an extra channel (alpha) beside the inks; gm convert IN.tif +matte -compress None "
           "OUT.tif drops it";
  // Tested ahead of the planes, so a planar file with 16 bits per ink is told about its depth
  // alone.
  if (info.bitsPerSample == 16 && info.samplesPerPixel == 4)
    return "16 bits per ink: Korvo prints 8; gm convert IN.tif -depth 8 -compress None OUT.tif makes them 8";
  if (tiff::isCmykLayout(info) && isPlanar(info))
    return "each ink in a plane of its own (PlanarConfiguration 2): tiffcp -p contig IN.tif OUT.tif puts them "
           "together";
  return std::nullopt;
}

std::optional<Refusal> imageWidthRefusal(int32_t imageWidth) {
  if (imageWidth <= 0 || imageWidth > halftone::kMaxLineWidth) return Refusal::kImageWidth;
  return std::nullopt;
}

std::optional<Refusal> outputRefusal(const halftone::OutputSize& size, int16_t quality) {
  if (size.outputWidth <= 0 || size.outputLength <= 0) return Refusal::kNothingToPrint;
  if (size.outputWidth > halftone::kMaxLineWidth) return Refusal::kOutputTooWide;
  // The quality is subtracted from the limit because adding it to the length could overflow. With
  // quality 3 the longest length accepted is INT32_MAX - 3. The quality must not be negative, or
  // the subtraction itself overflows.
  if (size.outputLength > INT32_MAX - quality) return Refusal::kOutputTooLong;
  return std::nullopt;
}

std::optional<Refusal> copiesRefusal(int32_t copies, const halftone::AcrossLayout& layout) {
  // A single copy passes even when acrossCount is 0; only side-by-side copies need the room.
  if (copies > 1 && layout.acrossCount < 1) return Refusal::kNoCopyFits;
  return std::nullopt;
}

}  // namespace rules
