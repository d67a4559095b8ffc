// Pictures read before PAPPL sees them: a damaged or cut file refused with
// its reason, a picture beyond the limits read one pixel in n each way with
// its resolution reduced alike.
#include "printerapp/image_job.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/support/temp_folder.h"

namespace printerapp {
namespace {

// An RGB PNG whose pixel (x, y) is (x, y, x + y), at `ppi`.
void writePng(const std::string& path, int width, int height, int ppi, int interlace = PNG_INTERLACE_NONE) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The division rounds down, so one is added: 300 ppi gives 11811 + 1 = 11812 pixels a metre, or
  // 300.02 ppi. With 11811 it would be 299.9994, and a reader that cuts the fraction would report
  // 299.
  const auto perMetre = static_cast<png_uint_32>(ppi * 10000 / 254 + 1);
  png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  // The whole picture stays in one buffer, since an Adam7 write goes over the rows in several
  // passes. The row pointers point into it, so it must not be resized before the write ends.
  std::vector<png_byte> pixels(3 * static_cast<size_t>(width) * static_cast<size_t>(height));
  std::vector<png_bytep> rows;
  for (int y = 0; y < height; ++y) {
    png_byte* row = pixels.data() + 3 * static_cast<size_t>(width) * static_cast<size_t>(y);
    for (int x = 0; x < width; ++x) {
      row[3 * static_cast<size_t>(x)] = static_cast<png_byte>(x);
      row[3 * static_cast<size_t>(x) + 1] = static_cast<png_byte>(y);
      row[3 * static_cast<size_t>(x) + 2] = static_cast<png_byte>(x + y);
    }
    rows.push_back(row);
  }
  png_set_interlace_handling(png);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces make the iterator that marks the end of the stream; a file that did not open
  // gives an empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before anything reads it.
void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(ImageJob, ReadsAPictureWhole) {
  testing_support::TempFolder folder;
  const std::string path = (folder.path() / "a.png").string();
  for (const int interlace : {PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7}) {
    writePng(path, 30, 20, 300, interlace);
    std::string why;
    const auto image = decodeImage(path, ImageKind::kPng, ImageLimits{}, why);
    ASSERT_TRUE(image) << why;
    EXPECT_EQ(image->width, 30);
    EXPECT_EQ(image->height, 20);
    EXPECT_EQ(image->depth, 3);
    EXPECT_EQ(image->ppi, 300);
    EXPECT_EQ(image->reduction, 1);
    // Row 5, column 7: the third byte is 7 + 5 = 12. The check after it takes the last pixel, (29,
    // 19), to see that the rows were read down to the end.
    EXPECT_EQ(image->pixels[3 * (5 * 30 + 7) + 2], 12);
    EXPECT_EQ(image->pixels[3 * (19 * 30 + 29) + 1], 19) << "interlace " << interlace;
  }
}

TEST(ImageJob, APictureBeyondTheLimitsIsReadOnePixelInN) {
  testing_support::TempFolder folder;
  const std::string path = (folder.path() / "big.png").string();
  writePng(path, 100, 41, 300);
  ImageLimits limits;
  limits.maxWidth = 40;  // 100 needs one pixel in three
  std::string why;
  const auto image = decodeImage(path, ImageKind::kPng, limits, why);
  ASSERT_TRUE(image) << why;
  EXPECT_EQ(image->reduction, 3);
  // Columns 0, 3, ... 99 are kept, 34 of them, and rows 0, 3, ... 39, 14 of them: both sizes round
  // up. The resolution falls with them, 300 / 3 = 100.
  EXPECT_EQ(image->width, 34);
  EXPECT_EQ(image->height, 14);
  EXPECT_EQ(image->ppi, 100);
  // Kept pixel (x, y) is the file's (3x, 3y).
  const uint8_t* p = image->pixels.data() + 3 * (13 * 34 + 33);
  EXPECT_EQ(p[0], 99);
  EXPECT_EQ(p[1], 39);
  EXPECT_EQ(p[2], 138);

  // Wider than eight times the limit: refused before any row is held.
  limits.maxWidth = 12;
  EXPECT_FALSE(decodeImage(path, ImageKind::kPng, limits, why));
  // The bound in the message is 8 x 12 = 96; 100 pixels would need one in nine.
  EXPECT_EQ(why, "The PNG is 100 pixels wide, more than 96 this printer reads");
}

TEST(ImageJob, ReductionsFitEveryLimit) {
  ImageLimits limits;
  EXPECT_EQ(reductionFor(16384, 16384, 3, limits), 1);
  EXPECT_EQ(reductionFor(16385, 10, 3, limits), 2);
  // One row in three would still leave 16667 rows; one in four leaves 12500.
  EXPECT_EQ(reductionFor(10, 50000, 1, limits), 4);
  limits.maxBytes = 3 * 1000 * 1000;
  // Half each way makes 1000 x 1000 x 3 = 3000000 bytes, exactly the limit, which still fits. In
  // the next check 2001 columns halve to 1001, rounded up, and 3003000 bytes are too many, so it
  // takes one in three.
  EXPECT_EQ(reductionFor(2000, 2000, 3, limits), 2);
  EXPECT_EQ(reductionFor(2001, 2000, 3, limits), 3);
}

TEST(ImageJob, RefusesWhatIsNotAWholePicture) {
  testing_support::TempFolder folder;
  const std::string good = (folder.path() / "good.png").string();
  writePng(good, 64, 64, 72);
  const std::string bytes = fileBytes(good);
  struct Case {
    const char* name;
    std::string bytes;
    ImageKind kind;
    const char* why;
  };
  std::string damaged = bytes;
  // The signature (8 bytes), IHDR (25) and pHYs (21) end at byte 54, so these bytes hit the type
  // and the data of the first IDAT chunk: the header still reads well and the failure comes with
  // the rows.
  for (size_t i = 60; i < 90; ++i) damaged[i] = 'X';
  const Case cases[] = {
      {"text", "not a picture at all", ImageKind::kPng, "not a PNG"},
      {"empty", "", ImageKind::kPng, "not a PNG"},
      {"cut", bytes.substr(0, bytes.size() / 2), ImageKind::kPng, "ends before its last row"},
      {"damaged", damaged, ImageKind::kPng, "cannot be read"},
      {"png as jpeg", bytes, ImageKind::kJpeg, "not a JPEG"},
      {"jpeg start only", std::string("\xFF\xD8\xFF\xE0", 4), ImageKind::kJpeg, "JPEG"},
  };
  for (const auto& c : cases) {
    const std::string path = (folder.path() / c.name).string();
    writeBytes(path, c.bytes);
    std::string why;
    EXPECT_FALSE(decodeImage(path, c.kind, ImageLimits{}, why)) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }
  std::string why;
  EXPECT_FALSE(decodeImage((folder.path() / "missing.png").string(), ImageKind::kPng, ImageLimits{}, why));
  EXPECT_NE(why.find("Cannot open"), std::string::npos);
}

}  // namespace
}  // namespace printerapp
