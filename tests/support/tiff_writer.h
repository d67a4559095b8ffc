#pragma once
// A small writer of TIFF files for test fixtures. By default it writes an
// uncompressed 8-bit CMYK image, interleaved, in one strip, little-endian:
//
//   auto bytes = CmykTiff{640, 480}.bigEndian().rowsPerStrip(16).cmykPixels(fn).bytes();
//
// Layout: the 8-byte header, the image data from offset 8 (strips one after
// another without gaps), the directory at the next even offset, then the
// values that do not fit into their entries. Every standard entry can be
// replaced or left out, and any entry (wrong counts, odd types, offsets past
// the end, repeated or unsorted tags) can be added.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace testing_support {

// TIFF field types.
namespace tiff_type {
constexpr uint16_t kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSByte = 6, kUndefined = 7;
}  // namespace tiff_type

// One directory entry as the writer puts it into the file.
struct TiffEntry {
  enum class Kind {
    Values,    // numbers of valueSize bytes in file order; inline when they fit into 4 bytes, else at an offset
    RawField,  // the value field is rawField as a 32-bit number in file order
    Blob,      // blob is written after the directory as it stands; the value field holds its offset
  };
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  Kind kind = Kind::RawField;
  std::vector<uint32_t> values;
  int valueSize = 4;
  uint32_t rawField = 0;
  std::vector<uint8_t> blob;

  static TiffEntry bytes(uint16_t tag, std::vector<uint8_t> values);
  static TiffEntry shorts(uint16_t tag, std::vector<uint16_t> values);
  static TiffEntry longs(uint16_t tag, std::vector<uint32_t> values);
  // The text and its terminating NUL.
  static TiffEntry ascii(uint16_t tag, std::string_view text);
  static TiffEntry rational(uint16_t tag, uint32_t numerator, uint32_t denominator);
  // Any type and count with the value field given as a 32-bit number.
  static TiffEntry raw(uint16_t tag, uint16_t type, uint32_t count, uint32_t valueField);
  // Any type and count with the given bytes stored at an offset.
  static TiffEntry atOffset(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> blob);
};

class CmykTiff {
 public:
  CmykTiff(int width, int length);

  CmykTiff& bigEndian(bool on = true);
  // The header's version number (42 by default).
  CmykTiff& version(uint16_t number);
  // SamplesPerPixel, and the number of BitsPerSample values (4 by default).
  CmykTiff& samples(int samplesPerPixel);
  // Every BitsPerSample value (8 by default).
  CmykTiff& bits(int bitsPerSample);
  CmykTiff& compression(int value);
  CmykTiff& photometric(int value);
  CmykTiff& planarConfiguration(int value);
  // Rows per strip; all rows in one strip by default.
  CmykTiff& rowsPerStrip(int rows);
  // StripOffsets as SHORT values in place of LONG ones.
  CmykTiff& shortStripOffsets(bool on = true);
  // XResolution and YResolution (numerators over 1) and ResolutionUnit; 300, 300, 2 by default.
  CmykTiff& resolution(uint32_t x, uint32_t y, uint16_t unit);

  // Pixel data, 8-bit samples: fn(x, y, sample). patternByte by default.
  CmykTiff& pixels(std::function<uint8_t(int x, int y, int sample)> fn);
  // Pixel data as C, M, Y, K per pixel (4 samples of 8 bits).
  CmykTiff& cmykPixels(std::function<std::array<uint8_t, 4>(int x, int y)> fn);
  // The image data as they stand, row after row, any depth and length.
  CmykTiff& imageData(std::vector<uint8_t> bytes);

  // Adds the entry, or replaces the one with the same tag; entries stay in tag order.
  CmykTiff& entry(TiffEntry e);
  // Leaves an entry out.
  CmykTiff& without(uint16_t tag);
  // Leaves out every entry the writer makes itself; only added ones remain.
  CmykTiff& withoutStandardEntries();
  // Adds the entry after all others, in the order of these calls (repeats allowed).
  CmykTiff& appendEntry(TiffEntry e);
  // Writes this number as the directory's entry count, whatever the entries.
  CmykTiff& entryCount(uint16_t count);

  std::vector<uint8_t> bytes() const;
  void writeFile(const std::filesystem::path& path) const;

  // Where the image data begin and how long one row is.
  static constexpr int32_t kImageDataOffset = 8;
  int32_t rowBytes() const;
  int width() const { return width_; }
  int length() const { return length_; }

  // The default pixel content: every byte depends on its pixel and sample.
  static uint8_t patternByte(int x, int y, int sample);

 private:
  std::vector<uint8_t> imageBytes() const;
  std::vector<TiffEntry> directory(int32_t imageSize) const;

  int width_;
  int length_;
  bool bigEndian_ = false;
  uint16_t version_ = 42;
  int samples_ = 4;
  int bits_ = 8;
  int compression_ = 1;
  int photometric_ = 5;
  int planar_ = 1;
  int rowsPerStrip_ = 0;
  bool shortStripOffsets_ = false;
  uint32_t xResolution_ = 300;
  uint32_t yResolution_ = 300;
  uint16_t resolutionUnit_ = 2;
  std::function<uint8_t(int, int, int)> pixel_;
  std::optional<std::vector<uint8_t>> imageData_;
  std::map<uint16_t, TiffEntry> replaced_;
  std::set<uint16_t> omitted_;
  std::vector<TiffEntry> appended_;
  std::optional<uint16_t> entryCount_;
  bool standardEntries_ = true;
};

}  // namespace testing_support
