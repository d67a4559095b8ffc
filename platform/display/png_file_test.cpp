/*
 * Checks PngFile by decoding its output with libpng's simplified reader and by provoking failures.
 * The first test writes a small RGB picture at three compression levels, the second covers a bad
 * path, a zero width, a missing row and a full device.
 */
#include "platform/display/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "tests/support/temp_folder.h"

namespace platform {
namespace {

// Returns an empty vector when reading fails and then leaves width and height alone, so the
// caller's zeros make the size checks fail too. libpng requires the structure zeroed with its
// version filled in.
std::vector<uint8_t> readRgb(const std::string& path, uint32_t& width, uint32_t& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  width = image.width, height = image.height;
  return rgb;
}

TEST(PngFile, RowsWrittenOneByOneReadBackAsTheyWereGiven) {
  testing_support::TempFolder temp;
  for (int level : {0, 1, 6}) {
    const std::string path = (temp.path() / ("rgb" + std::to_string(level) + ".png")).string();
    PngFile png;
    ASSERT_TRUE(png.open(path, 3, 2, {}, level));
    const uint8_t top[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255}, bottom[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_TRUE(png.writeRow(top));
    EXPECT_TRUE(png.writeRow(bottom));
    EXPECT_FALSE(png.writeRow(bottom)) << "a row past the height";
    EXPECT_FALSE(png.close()) << "after a refused row";
    // The same object opens the same path again: open() clears the recorded failure and truncates
    // the file.
    ASSERT_TRUE(png.open(path, 3, 2, {}, level));
    png.writeRow(top);
    png.writeRow(bottom);
    ASSERT_TRUE(png.close());
    uint32_t width = 0, height = 0;
    const auto rgb = readRgb(path, width, height);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  }
}

TEST(PngFile, FailuresAreReported) {
  testing_support::TempFolder temp;
  const uint8_t row[3] = {};
  PngFile missingFolder;
  EXPECT_FALSE(missingFolder.open((temp.path() / "none" / "x.png").string(), 1, 1));
  PngFile empty;
  EXPECT_FALSE(empty.open((temp.path() / "x.png").string(), 0, 1));
  PngFile short_;
  ASSERT_TRUE(short_.open((temp.path() / "short.png").string(), 1, 2));
  short_.writeRow(row);
  EXPECT_FALSE(short_.close()) << "a row missing";
  PngFile full;
  // On Linux this device opens normally but refuses writes for lack of space; where it cannot be
  // opened the check is skipped. The row results are ignored because buffering may hide the error
  // until close().
  if (full.open("/dev/full", 64, 64)) {
    std::vector<uint8_t> noise(64 * 3);
    // 37 is odd, so the 192 bytes of a row are all different modulo 256, which leaves little to
    // compress within a row.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 37);
    for (int y = 0; y < 64; ++y) full.writeRow(noise.data());
    EXPECT_FALSE(full.close()) << "a full disk";
  }
}

}  // namespace
}  // namespace platform
