#include "converter/tiff/tiff_reader.h"

#include <algorithm>
#include <array>
#include <limits>

#include "converter/tiff/tag_report.h"

namespace tiff {
namespace {

using platform::File;

// TIFF field types the reader tells apart.
constexpr int16_t kTypeByte = 1, kTypeShort = 3, kTypeSByte = 6;

// A tag number at or above this (as a signed 16-bit number) ends the walk.
constexpr int16_t kEndOfWalkTag = 17001;

constexpr int64_t kLargestOffset = std::numeric_limits<int32_t>::max();

// Reads up to n bytes at an absolute offset (one seek and read): the bytes
// read, nothing when the offset lies outside the 32-bit file range or the
// host refuses it, -1 when the read failed.
int32_t readAt(File& file, int64_t offset, void* destination, int32_t n) {
  if (offset < 0 || offset > kLargestOffset) return 0;
  return file.readAt(static_cast<int32_t>(offset), destination, n);
}

// N bytes from an absolute offset; what lies past the end stays zero. A
// read the host fails is noted in readFailed.
template <size_t N>
std::array<uint8_t, N> bytesAt(File& file, int64_t offset, bool& readFailed) {
  std::array<uint8_t, N> bytes{};
  if (readAt(file, offset, bytes.data(), static_cast<int32_t>(N)) < 0) readFailed = true;
  return bytes;
}

// Numbers in the file's byte order.
class ByteOrder {
 public:
  explicit ByteOrder(bool bigEndian) : bigEndian_(bigEndian) {}

  uint16_t u16(const uint8_t* b) const {
    return static_cast<uint16_t>(bigEndian_ ? (b[0] << 8) | b[1] : (b[1] << 8) | b[0]);
  }
  int32_t s32(const uint8_t* b) const {
    const uint32_t first = u16(b), second = u16(b + 2);
    return static_cast<int32_t>(bigEndian_ ? (first << 16) | second : (second << 16) | first);
  }

 private:
  bool bigEndian_;
};

int16_t low16(int32_t value) { return static_cast<int16_t>(value); }

struct DirectoryEntry {
  int16_t tag = 0;
  int16_t type = 0;
  int32_t count = 0;
  std::array<uint8_t, 4> field{};  // the value field in file order
  int32_t value = 0;               // decoded, then changed by the tag's action
};

// A single BYTE, SBYTE or SHORT is the number at the start of the field;
// everything else is the whole field as a signed 32-bit number (the offset
// of the values when they do not fit, else the packed values).
int32_t decodeValue(const DirectoryEntry& e, const ByteOrder& order) {
  if ((e.type == kTypeByte || e.type == kTypeSByte) && e.count == 1) return e.field[0];
  if (e.type == kTypeShort && e.count == 1) return order.u16(e.field.data());
  return order.s32(e.field.data());
}

// The Software text: its count bytes, inline when there are at most 4, else
// at the value's offset; at most kMaxSoftwareTextBytes of a longer text, and
// only the bytes the file delivers.
std::string softwareText(File& file, const DirectoryEntry& e, bool& readFailed) {
  if (e.count <= 0) return {};
  if (e.count <= 4) return std::string(e.field.begin(), e.field.begin() + e.count);
  std::string text(static_cast<size_t>(std::min(e.count, kMaxSoftwareTextBytes)), '\0');
  int32_t delivered = readAt(file, e.value, text.data(), static_cast<int32_t>(text.size()));
  if (delivered < 0) readFailed = true;
  delivered = std::max(0, delivered);
  text.resize(static_cast<size_t>(delivered));
  return text;
}

}  // namespace

TiffReadResult readTiff(File& image, std::string& tagReport) {
  TiffReadResult result;
  TiffImageInfo& info = result.info;
  bool readFailed = false;
  const auto failed = [&] {
    result.outcome = TiffOutcome::ReadFailed;
    result.failure = image.failure();
    return result;
  };

  const auto header = bytesAt<8>(image, 0, readFailed);
  if (readFailed) return failed();
  const bool little = header[0] == 'I' && header[1] == 'I';
  const bool big = header[0] == 'M' && header[1] == 'M';
  if (!little && !big) {
    result.outcome = TiffOutcome::NotTiff;
    return result;
  }
  info.bigEndian = big;
  const ByteOrder order(big);
  const int32_t directoryOffset = order.s32(header.data() + 4);
  const auto entryCount = static_cast<int16_t>(order.u16(bytesAt<2>(image, directoryOffset, readFailed).data()));

  tagReport += tagReportHeading();

  for (int32_t i = 0; i < entryCount; ++i) {
    if (readFailed) return failed();
    const auto raw = bytesAt<12>(image, int64_t{directoryOffset} + 2 + 12 * int64_t{i}, readFailed);
    if (readFailed) return failed();
    DirectoryEntry e;
    e.tag = static_cast<int16_t>(order.u16(raw.data()));
    if (e.tag >= kEndOfWalkTag) break;  // tags of 32768 and above are negative and go on
    e.type = static_cast<int16_t>(order.u16(raw.data() + 2));
    e.count = order.s32(raw.data() + 4);
    std::copy(raw.begin() + 8, raw.end(), e.field.begin());
    e.value = decodeValue(e, order);

    std::string description;
    switch (e.tag) {
      case 256: info.imageWidth = low16(e.value); break;
      case 257: info.imageLength = e.value; break;
      case 258:
        // Above 8 the value is taken to be the offset of the per-sample list
        // (a single value above 8 too); the first list entry replaces it.
        if (e.value > 8) e.value = order.u16(bytesAt<4>(image, e.value, readFailed).data());
        info.bitsPerSample = low16(e.value);
        break;
      case 259:
        if (e.value != 1) {
          result.outcome = TiffOutcome::Compressed;
          return result;
        }
        break;
      case 273:
        info.stripCount = e.count;
        info.stripOffsets = e.value;
        info.stripOffsetsType = e.type;
        break;
      case 277: info.samplesPerPixel = low16(e.value); break;
      case 282:
      case 283: {
        // The numerator of the RATIONAL at the value's offset; the value stays the offset.
        const int16_t numerator = low16(order.s32(bytesAt<4>(image, e.value, readFailed).data()));
        (e.tag == 282 ? info.xResolution : info.yResolution) = numerator;
        break;
      }
      case 284: info.planarConfiguration = low16(e.value); break;
      case 305: description = softwareText(image, e, readFailed); break;
      default: break;
    }
    if (e.tag != 305) description = tagDescription(e.tag, e.value, info);
    tagReport += tagReportLine(e.tag, e.type, e.count, e.value, description);
  }
  if (readFailed) return failed();
  return result;
}

std::vector<std::string> notTiffMessage(std::string_view fileName) {
  return {"", "     File " + std::string(fileName) + " Is not a TIFF"};
}

int32_t firstStripOffset(File& image, const TiffImageInfo& info, bool* readFailed) {
  if (info.stripCount <= 1) return info.stripOffsets;
  bool failed = false;
  const auto note = [&](int32_t offset) {
    if (readFailed) *readFailed = failed;
    return offset;
  };
  const ByteOrder order(info.bigEndian);
  if (info.stripOffsetsType == kTypeShort) {
    // Two SHORT offsets sit in the value field itself, the first in file order.
    if (info.stripCount == 2) {
      const auto packed = static_cast<uint32_t>(info.stripOffsets);
      return static_cast<int32_t>(info.bigEndian ? packed >> 16 : packed & 0xFFFF);
    }
    return note(order.u16(bytesAt<2>(image, info.stripOffsets, failed).data()));
  }
  return note(order.s32(bytesAt<4>(image, info.stripOffsets, failed).data()));
}

bool isMultiChannel(const TiffImageInfo& info) { return info.samplesPerPixel > 4; }

bool isCmykLayout(const TiffImageInfo& info) {
  // The product as a 16-bit number: one that wraps round to 32 passes.
  return static_cast<int16_t>(info.bitsPerSample * info.samplesPerPixel) == 32;
}

int32_t readSourceLine(File& image, int32_t firstStripOffset, int16_t sourceWidth, int32_t row, uint8_t* buffer) {
  if (sourceWidth <= 0) return 0;
  const int32_t lineBytes = int32_t{sourceWidth} * 4;
  return readAt(image, int64_t{firstStripOffset} + int64_t{row} * lineBytes, buffer, lineBytes);
}

}  // namespace tiff
