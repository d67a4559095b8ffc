/*
 * Tests the report from two sides. The first tests call the text functions directly with chosen
 * numbers. The later ones build small TIFF files in memory, let readTiff walk them through
 * reportOf, and cut the result into lines with entryLines. Where they look at a description alone
 * they skip the first 24 characters, the width of the number columns and the two blanks.
 */
#include "converter/tiff/tag_report.h"

#include <gtest/gtest.h>

#include "converter/tiff/tiff_reader.h"
#include "tests/support/memory_file.h"
#include "tests/support/tiff_writer.h"

namespace tiff {
namespace {

using testing_support::CmykTiff;
using testing_support::MemoryFile;
using testing_support::TiffEntry;
namespace type = testing_support::tiff_type;

TEST(TagReport, HeadingIsTwoLinesAndAnEmptyOne) {
  EXPECT_EQ(tagReportHeading(), "   Tag Data             Tag Descriptions\r ID   Tp ln       data     \r\r");
}

// Numbers too long for their picture show "%" and their last digits: tag -32104 becomes "%104" and
// type 1000 becomes "%00". Type 300 just fits once its leading blank is dropped, so it stands
// right against the tag. In the last row -999 and -2147483648 fill their 4 and 11 places exactly.
TEST(TagReport, EntryLinesPutEachNumberInItsPicture) {
  const struct Case {
    int16_t tag, type;
    int32_t count, data;
    const char* description;
    const char* line;
  } cases[] = {
      {256, 3, 1, 640, "Image Width", " 256  3   1        640  Image Width\r"},
      {-32104, 5, 1, 98765, "Unsupported", "%104  5   1      98765  Unsupported\r"},
      {258, 3, 12345, -1, "Bits Per Sample", " 258  3%345         -1  Bits Per Sample\r"},
      {0, 300, 0, 0, "", "   0300   0          0  \r"},
      {0, 1000, 0, 0, "", "   0%00   0          0  \r"},
      {-1, -1, -999, -2147483647 - 1, "x", "  -1 -1-999-2147483648  x\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(tagReportLine(c.tag, c.type, c.count, c.data, c.description), c.line) << c.tag;
}

TEST(TagReport, DescriptionsByTagAndValue) {
  const struct Case {
    int16_t tag;
    int32_t value;
    const char* text;
  } cases[] = {
      // The first and last tags of the table, one with a trailing blank.
      {254, 0, "NewSubfileType"},
      {320, 0, "Color Map"},
      {315, 0, "Artist "},
      // Texts that depend on the value.
      {262, 1, "Black & White"},
      {262, 2, "True Color Image"},
      {262, 4, "Mask Image"},
      {262, 5, "Photometric Interpretation"},
      {262, -1, "Photometric Interpretation"},
      {317, 1, "No Predictor"},
      {317, 2, "LZW Predictor"},
      {317, 3, "Predictor"},
      // Gaps in the table and tags outside it.
      {292, 0, "Unsupported"},
      {332, 1, "Unsupported"},
      {-32104, 0, "Unsupported"},
      {0, 0, "Unsupported"},
  };
  // Only tag 296 reads info, and no case here uses it, so an empty one will do.
  const TiffImageInfo info;
  for (const Case& c : cases) EXPECT_EQ(tagDescription(c.tag, c.value, info), c.text) << c.tag << "=" << c.value;
}

// Unit 1 gives pixels even with resolutions of 0. A quotient too long for "###.##" is cut like any
// other number, so 32767 / 1 shows as "%67.00", and a negative resolution gives a negative size.
TEST(TagReport, ResolutionUnitShowsTheImageSize) {
  const struct Case {
    int32_t unit;
    int16_t width, xResolution;
    int32_t length;
    int16_t yResolution;
    const char* text;
  } cases[] = {
      {1, 640, 300, 480, 300, "Image size 640 X 480 Pixels"},
      {1, -5, 0, 0, 0, "Image size-5 X 0 Pixels"},
      {2, 640, 300, 480, 300, "Image size  2.13  X  1.60 Inches"},
      {3, 640, 300, 480, 300, "Image size  2.13  X  1.60 Centimeters"},
      {2, 1, 300, 1, 300, "Image size  0.00  X  0.00 Inches"},
      {2, 32767, 1, 100000, 1, "Image size%67.00  X%00.00 Inches"},
      {2, 640, -300, 480, 300, "Image size -2.13  X  1.60 Inches"},
      // The width quotient's text has 7 digits (1.005), the widened length's 15 (1.00499999523163).
      {2, 201, 200, 201, 200, "Image size  1.01  X  1.00 Inches"},
      // No division by a resolution of 0.
      {2, 640, 0, 480, 300, "Resolution Unit"},
      {3, 640, 300, 480, 0, "Resolution Unit"},
      {0, 640, 300, 480, 300, "Resolution Unit"},
      {4, 640, 300, 480, 300, "Resolution Unit"},
  };
  for (const Case& c : cases) {
    TiffImageInfo info;
    info.imageWidth = c.width;
    info.xResolution = c.xResolution;
    info.imageLength = c.length;
    info.yResolution = c.yResolution;
    EXPECT_EQ(imageSizeText(c.unit, info), c.text) << c.unit << ": " << c.width << "/" << c.xResolution;
    // The same text must come back by way of the tag, which shows that tagDescription hands unit
    // and info on unchanged.
    EXPECT_EQ(tagDescription(296, c.unit, info), c.text);
  }
}

// The report a walk over these bytes builds.
std::string reportOf(const CmykTiff& tiff) {
  MemoryFile file(tiff.bytes());
  std::string report;
  // The outcome is not looked at, as these tests are about the report alone.
  readTiff(file, report);
  return report;
}

// The entry lines of a report (without the heading), each with its carriage return.
std::vector<std::string> entryLines(const std::string& report) {
  std::vector<std::string> out;
  // Starts behind the heading, whose own carriage returns would otherwise count as entries.
  size_t start = tagReportHeading().size();
  // Each piece runs up to and including its carriage return, hence the + 1 in its length. Text
  // after the last carriage return would be left out, and a description holding one would be split
  // in two.
  for (size_t end; (end = report.find(kReportLineEnd, start)) != std::string::npos; start = end + 1)
    out.push_back(report.substr(start, end - start + 1));
  return out;
}

TEST(TagReport, WalkListsEveryEntryAfterItsAction) {
  // Image data at 8 (64 bytes), the directory at 72; its 13 entries end at 234, where
  // the values that do not fit follow: the BitsPerSample list, then the two RATIONALs.
  const std::string report = reportOf(CmykTiff{4, 4}.resolution(300, 150, 1));
  EXPECT_EQ(report.substr(0, tagReportHeading().size()), tagReportHeading());
  // The directory takes 2 + 13 x 12 + 4 = 162 bytes, which leads from 72 to 234. The four
  // BitsPerSample values fill 8 bytes, so the RATIONALs stand at 242 and 250, and tags 282 and 283
  // show those offsets. Tag 258 shows the 8 read from its list, not the list's offset 234.
  const std::vector<std::string> expected = {
      " 256  3   1          4  Image Width\r",
      " 257  3   1          4  Scan Lines\r",
      " 258  3   4          8  Bits Per Sample\r",
      " 259  3   1          1  Non Compressed\r",
      " 262  3   1          5  Photometric Interpretation\r",
      " 273  4   1          8  Strip Offsets\r",
      " 277  3   1          4  Samples Per Pixel\r",
      " 278  3   1          4  Rows Per Strip\r",
      " 279  4   1         64  Strip byte counts\r",
      " 282  5   1        242  X Resolution\r",
      " 283  5   1        250  Y Resolution\r",
      " 284  3   1          1  Planar Configuration\r",
      " 296  3   1          1  Image size 4 X 4 Pixels\r",
  };
  EXPECT_EQ(entryLines(report), expected);
}

// The entries are out of tag order on purpose of the test, with tag 296 four times, so each one
// meets a different state of info.
TEST(TagReport, ImageSizeUsesTheValuesReadSoFar) {
  const std::string report = reportOf(CmykTiff{640, 480}
                                          .imageData({})
                                          .withoutStandardEntries()
                                          .appendEntry(TiffEntry::shorts(296, {2}))
                                          .appendEntry(TiffEntry::shorts(296, {1}))
                                          .appendEntry(TiffEntry::shorts(256, {640}))
                                          .appendEntry(TiffEntry::rational(282, 300, 1))
                                          .appendEntry(TiffEntry::shorts(296, {2}))
                                          .appendEntry(TiffEntry::rational(283, 300, 1))
                                          .appendEntry(TiffEntry::shorts(257, {480}))
                                          .appendEntry(TiffEntry::shorts(296, {3})));
  const auto listed = entryLines(report);
  // Stops the test here if lines are missing, because the checks below index into the list.
  ASSERT_EQ(listed.size(), 8u);
  // No resolution has been read yet, so inches cannot be worked out.
  EXPECT_EQ(listed[0].substr(24), "Resolution Unit\r");
  // Pixels need no resolution, but width and length are still 0 at this point.
  EXPECT_EQ(listed[1].substr(24), "Image size 0 X 0 Pixels\r");
  // Width and X resolution are known by now; the Y resolution comes one entry later, so there is
  // still no size.
  EXPECT_EQ(listed[4].substr(24), "Resolution Unit\r");
  // Everything has been read: 640 / 300 and 480 / 300.
  EXPECT_EQ(listed[7].substr(24), "Image size  2.13  X  1.60 Centimeters\r");
}

TEST(TagReport, SoftwareEntryShowsItsOwnText) {
  std::string longText(1000, 'a');
  // Changing letters make a cut at the wrong place visible, which a run of equal ones would show
  // only by its length.
  for (size_t i = 0; i < longText.size(); ++i) longText[i] = static_cast<char>('a' + i % 26);
  const struct Case {
    const char* name;
    TiffEntry entry;
    // The texts that end in a zero byte are built with an explicit length, since a plain literal
    // would stop before that byte. The count in the entry includes it: 15 characters and the zero
    // make 16. In the inline case 0x44434241 is stored as "ABCD", and a count of 2 leaves "AB".
    // 0xFFFFFFF0 and 0xFFFFFFFF stand for -16 and -1 as signed numbers.
    std::string description;
  } cases[] = {
      {"at an offset", TiffEntry::ascii(305, "ImageMagick 6.9"), std::string("ImageMagick 6.9\0", 16)},
      {"inline", TiffEntry::ascii(305, "Abc"), std::string("Abc\0", 4)},
      {"inline, shorter than the field", TiffEntry::raw(305, type::kAscii, 2, 0x44434241), "AB"},
      {"long text is cut", TiffEntry::ascii(305, longText), longText.substr(0, kMaxSoftwareTextBytes)},
      {"count larger than the file", TiffEntry::atOffset(305, type::kAscii, 0x7FFFFFFF, {'X', 'Y'}), "XY"},
      {"offset past the end", TiffEntry::raw(305, type::kAscii, 20, 99999), ""},
      {"negative offset", TiffEntry::raw(305, type::kAscii, 20, 0xFFFFFFF0), ""},
      {"count 0", TiffEntry::raw(305, type::kAscii, 0, 0x44434241), ""},
      {"negative count", TiffEntry::raw(305, type::kAscii, 0xFFFFFFFF, 8), ""},
  };
  for (const Case& c : cases) {
    // With the standard entries left out, the Software entry is the only line in the report.
    const auto listed = entryLines(reportOf(CmykTiff{1, 1}.withoutStandardEntries().entry(c.entry)));
    ASSERT_EQ(listed.size(), 1u) << c.name;
    EXPECT_EQ(listed[0].substr(0, 4), " 305") << c.name;
    EXPECT_EQ(listed[0].substr(24), c.description + "\r") << c.name;
  }
  // The data column keeps the text's offset.
  const auto offset = entryLines(
      reportOf(CmykTiff{1, 1}.imageData({}).withoutStandardEntries().entry(TiffEntry::ascii(305, "ImageMagick 6.9"))));
  // Without image data the directory starts at 8 and takes 2 + 12 + 4 = 18 bytes, so the text lies
  // at 26. The 22 characters compared are the four number columns.
  EXPECT_EQ(offset[0].substr(0, 22), " 305  2  16         26");
}

}  // namespace
}  // namespace tiff
