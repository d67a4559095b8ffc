/*
 * Pins the edges of each job check and the words and statuses that go with a refusal. The checks
 * are called directly with made-up numbers, so no image file is needed.
 */
#include "converter/rules/job_refusals.h"

#include <gtest/gtest.h>

#include <climits>

namespace rules {
namespace {

TEST(JobRefusals, LayoutsAndSizes) {
  const auto layout = [](int16_t bits, int16_t samples) {
    tiff::TiffImageInfo info;
    info.bitsPerSample = bits, info.samplesPerPixel = samples;
    return layoutRefusal(info);
  };
  EXPECT_EQ(layout(8, 4), std::nullopt);
  EXPECT_EQ(layout(8, 5), Refusal::kMultiChannel);  // before the bits are looked at
  EXPECT_EQ(layout(8, 3), Refusal::kNotCmyk);
  // 16 x 2 and 8 x 4 both give 32 bits per pixel, while 8 x 3 gives 24 and is refused.
  EXPECT_EQ(layout(16, 2), std::nullopt);  // the product alone is tested

  EXPECT_EQ(imageWidthRefusal(0), Refusal::kImageWidth);
  EXPECT_EQ(imageWidthRefusal(16382), std::nullopt);
  EXPECT_EQ(imageWidthRefusal(16383), Refusal::kImageWidth);

  const auto output = [](int16_t width, int32_t length, int16_t quality) {
    return outputRefusal(halftone::OutputSize{width, length, 0}, quality);
  };
  EXPECT_EQ(output(0, 10, 1), Refusal::kNothingToPrint);
  EXPECT_EQ(output(10, 0, 1), Refusal::kNothingToPrint);
  EXPECT_EQ(output(16383, 10, 1), Refusal::kOutputTooWide);
  // With quality 3 the length may reach INT32_MAX - 3 exactly; one line more is refused in the
  // next check. The width is at its own limit too.
  EXPECT_EQ(output(16382, INT32_MAX - 3, 3), std::nullopt);
  EXPECT_EQ(output(16382, INT32_MAX - 2, 3), Refusal::kOutputTooLong);

  // With no room for even one image across, two copies are refused but a single one goes through.
  EXPECT_EQ(copiesRefusal(2, halftone::AcrossLayout{0, 0, 0}), Refusal::kNoCopyFits);
  EXPECT_EQ(copiesRefusal(1, halftone::AcrossLayout{0, 0, 0}), std::nullopt);
}

TEST(JobRefusals, WordsAndStatuses) {
  const auto multi = refusalText(Refusal::kMultiChannel);
  EXPECT_EQ(multi.words, "Cannot handle multi channel Tifs");
  EXPECT_TRUE(multi.atOnce);
  EXPECT_EQ(multi.status, platform::status::kMultiChannel);

  const auto cmyk = refusalText(Refusal::kNotCmyk);
  EXPECT_EQ(cmyk.words, "Errcode 10: File is not CMYK Format");
  EXPECT_EQ(cmyk.code, ErrorCode::kNotCmyk);
  // The bare number shows that the status is the error's code itself.
  EXPECT_EQ(cmyk.status, 10);

  EXPECT_EQ(refusalText(Refusal::kInvalidColorTable, "T.TBL").words, "Errcode 13: T.TBL is not a valid ColorTable.");
  EXPECT_EQ(refusalText(Refusal::kImageWidth).words, "Image width must be 1 to 16382 pixels");
  EXPECT_EQ(refusalText(Refusal::kOutputTooWide).status, platform::status::kNoJobRoom);
}

}  // namespace
}  // namespace rules
