#pragma once
// The tag report: a listing of the TIFF directory, one line per entry with
// its raw numbers and a short description. The reader builds it during its
// walk on every run; the driver shows it only when it is asked for.
//
// Every line, the empty one included, ends with a carriage return (13).
#include <cstdint>
#include <string>
#include <string_view>

#include "converter/tiff/tiff_image_info.h"

namespace tiff {

constexpr char kReportLineEnd = '\r';

// The two heading lines and an empty line.
std::string tagReportHeading();

// One entry line: tag "####", type "###", count "####", data "###########",
// each a numberText in its picture, then two blanks and the description.
std::string tagReportLine(int16_t tag, int16_t type, int32_t count, int32_t data, std::string_view description);

// The description of an entry by its tag and its value after the reader's
// tag action; tag 296 shows the image size from what `info` holds so far.
// Tag 305 (Software) describes itself with its own text, which only the
// reader can fetch; here it has the generic "Unsupported".
std::string tagDescription(int16_t tag, int32_t value, const TiffImageInfo& info);

// The tag-296 description for a ResolutionUnit value: the image size in
// pixels (1), inches (2) or centimetres (3), else "Resolution Unit". With a
// resolution of 0 there is no size to give, and the line is "Resolution Unit".
std::string imageSizeText(int32_t unit, const TiffImageInfo& info);

}  // namespace tiff
