/*
 * Builds TIFF files in memory for tests. The chained setters of CmykTiff only record what is
 * wanted; bytes() then makes the image, has directory() work out the entries and lays both out
 * with ByteWriter in the chosen byte order. The settings are not checked against one another, so a
 * file can contradict itself, for instance in its entry count or strip offsets. Each call of
 * bytes() builds the file anew from the recorded settings.
 */
#include "tests/support/tiff_writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace testing_support {
namespace {

class ByteWriter {
 public:
  explicit ByteWriter(bool bigEndian) : bigEndian_(bigEndian) {}

  // Overwrites in place and lengthens the buffer with zeros where needed, so fields can be filled
  // in later or beyond the end. The value 0x0102 in two bytes becomes 01 02 in big-endian order
  // and 02 01 otherwise.
  void put(std::vector<uint8_t>& out, size_t at, uint32_t value, int size) const {
    if (out.size() < at + static_cast<size_t>(size)) out.resize(at + static_cast<size_t>(size), 0);
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (bigEndian_ ? size - 1 - i : i);
      out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> shift);
    }
  }

  // The values of an entry in file order.
  std::vector<uint8_t> encode(const TiffEntry& e) const {
    std::vector<uint8_t> out;
    // A blob is already in file form, so the byte order does not affect it.
    if (e.kind == TiffEntry::Kind::Blob) return e.blob;
    for (size_t i = 0; i < e.values.size(); ++i)
      put(out, i * static_cast<size_t>(e.valueSize), e.values[i], e.valueSize);
    return out;
  }

 private:
  bool bigEndian_;
};

// The count is passed separately because it is not always the number of stored values: a rational
// stores two but counts as one.
TiffEntry valuesEntry(uint16_t tag, uint16_t type, int valueSize, std::vector<uint32_t> values, uint32_t count) {
  TiffEntry e;
  e.tag = tag;
  e.type = type;
  e.count = count;
  e.kind = TiffEntry::Kind::Values;
  e.valueSize = valueSize;
  e.values = std::move(values);
  return e;
}

}  // namespace

TiffEntry TiffEntry::bytes(uint16_t tag, std::vector<uint8_t> values) {
  const auto count = static_cast<uint32_t>(values.size());
  return valuesEntry(tag, tiff_type::kByte, 1, std::vector<uint32_t>(values.begin(), values.end()), count);
}

TiffEntry TiffEntry::shorts(uint16_t tag, std::vector<uint16_t> values) {
  const auto count = static_cast<uint32_t>(values.size());
  return valuesEntry(tag, tiff_type::kShort, 2, std::vector<uint32_t>(values.begin(), values.end()), count);
}

TiffEntry TiffEntry::longs(uint16_t tag, std::vector<uint32_t> values) {
  const auto count = static_cast<uint32_t>(values.size());
  return valuesEntry(tag, tiff_type::kLong, 4, std::move(values), count);
}

TiffEntry TiffEntry::ascii(uint16_t tag, std::string_view text) {
  std::vector<uint32_t> values;
  for (const char c : text) values.push_back(static_cast<uint8_t>(c));
  // The closing zero belongs to the value and is counted, so "abc" has a count of 4.
  values.push_back(0);
  const auto count = static_cast<uint32_t>(values.size());
  return valuesEntry(tag, tiff_type::kAscii, 1, std::move(values), count);
}

TiffEntry TiffEntry::rational(uint16_t tag, uint32_t numerator, uint32_t denominator) {
  return valuesEntry(tag, tiff_type::kRational, 4, {numerator, denominator}, 1);
}

// The field goes into the entry just as given, whatever type and count say, which allows offsets
// that point anywhere.
TiffEntry TiffEntry::raw(uint16_t tag, uint16_t type, uint32_t count, uint32_t valueField) {
  TiffEntry e;
  e.tag = tag;
  e.type = type;
  e.count = count;
  e.kind = Kind::RawField;
  e.rawField = valueField;
  return e;
}

// The blob is placed outside the entry even when it would fit into the four-byte field.
TiffEntry TiffEntry::atOffset(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> blob) {
  TiffEntry e;
  e.tag = tag;
  e.type = type;
  e.count = count;
  e.kind = Kind::Blob;
  e.blob = std::move(blob);
  return e;
}

CmykTiff::CmykTiff(int width, int length) : width_(width), length_(length) {
  // Zero is accepted for either side and gives an image without bytes.
  if (width < 0 || length < 0) throw std::invalid_argument("negative image size");
}

CmykTiff& CmykTiff::bigEndian(bool on) {
  bigEndian_ = on;
  return *this;
}
CmykTiff& CmykTiff::version(uint16_t number) {
  version_ = number;
  return *this;
}
CmykTiff& CmykTiff::samples(int samplesPerPixel) {
  samples_ = samplesPerPixel;
  return *this;
}
CmykTiff& CmykTiff::bits(int bitsPerSample) {
  bits_ = bitsPerSample;
  return *this;
}
CmykTiff& CmykTiff::compression(int value) {
  compression_ = value;
  return *this;
}
CmykTiff& CmykTiff::photometric(int value) {
  photometric_ = value;
  return *this;
}
CmykTiff& CmykTiff::planarConfiguration(int value) {
  planar_ = value;
  return *this;
}
CmykTiff& CmykTiff::rowsPerStrip(int rows) {
  rowsPerStrip_ = rows;
  return *this;
}
CmykTiff& CmykTiff::shortStripOffsets(bool on) {
  shortStripOffsets_ = on;
  return *this;
}
CmykTiff& CmykTiff::resolution(uint32_t x, uint32_t y, uint16_t unit) {
  xResolution_ = x;
  yResolution_ = y;
  resolutionUnit_ = unit;
  return *this;
}
CmykTiff& CmykTiff::pixels(std::function<uint8_t(int, int, int)> fn) {
  pixel_ = std::move(fn);
  // Explicit image data takes precedence in imageBytes(), so it must go for the new function to
  // have an effect.
  imageData_.reset();
  return *this;
}
// The function runs once for each sample, so four times for a pixel, and should return the same
// colour each time. Its result is indexed by sample, so samples() must not be raised above 4
// afterwards.
CmykTiff& CmykTiff::cmykPixels(std::function<std::array<uint8_t, 4>(int, int)> fn) {
  samples_ = 4;
  bits_ = 8;
  return pixels([fn = std::move(fn)](int x, int y, int sample) { return fn(x, y)[static_cast<size_t>(sample)]; });
}
CmykTiff& CmykTiff::imageData(std::vector<uint8_t> bytes) {
  imageData_ = std::move(bytes);
  return *this;
}
CmykTiff& CmykTiff::entry(TiffEntry e) {
  // entry() and without() undo each other for the same tag, so the later call wins.
  omitted_.erase(e.tag);
  replaced_[e.tag] = std::move(e);
  return *this;
}
CmykTiff& CmykTiff::without(uint16_t tag) {
  replaced_.erase(tag);
  omitted_.insert(tag);
  return *this;
}
CmykTiff& CmykTiff::withoutStandardEntries() {
  // Entries given through entry() and appendEntry() are still written.
  standardEntries_ = false;
  return *this;
}
// Appended entries follow the sorted ones in the order of the calls, so they can repeat a tag or
// break the ascending order.
CmykTiff& CmykTiff::appendEntry(TiffEntry e) {
  appended_.push_back(std::move(e));
  return *this;
}
CmykTiff& CmykTiff::entryCount(uint16_t count) {
  // Changes only the number stored in the file; the entries written stay the same.
  entryCount_ = count;
  return *this;
}

uint8_t CmykTiff::patternByte(int x, int y, int sample) {
  // The sum wraps at 256. The terms with the high bytes keep column 256 from looking like column
  // 0: 256 * 7 wraps to 0, and the extra 3 sets it apart.
  return static_cast<uint8_t>(x * 7 + y * 31 + sample * 64 + (x >> 8) * 3 + (y >> 8) * 5);
}

int32_t CmykTiff::rowBytes() const {
  // Rows are padded to whole bytes: 10 pixels of one 1-bit sample take 2 bytes. The product is
  // formed in 64 bits so that it does not overflow before the division.
  const int64_t rowBits = int64_t{width_} * samples_ * bits_;
  return static_cast<int32_t>((rowBits + 7) / 8);
}

std::vector<uint8_t> CmykTiff::imageBytes() const {
  if (imageData_) return *imageData_;
  const auto row = static_cast<size_t>(rowBytes());
  std::vector<uint8_t> out(row * static_cast<size_t>(length_), 0);
  // Pixel functions deliver whole bytes, so for other depths the image is left as zeros of the
  // right size.
  if (bits_ != 8) return out;
  const auto& fn = pixel_ ? pixel_ : std::function<uint8_t(int, int, int)>(patternByte);
  size_t at = 0;
  for (int y = 0; y < length_; ++y)
    for (int x = 0; x < width_; ++x)
      for (int s = 0; s < samples_; ++s) out[at++] = fn(x, y, s);
  return out;
}

std::vector<TiffEntry> CmykTiff::directory(int32_t imageSize) const {
  // Without a positive setting the whole image is one strip. The minimum of 1 avoids a division by
  // zero for an empty image.
  const int rows = rowsPerStrip_ > 0 ? rowsPerStrip_ : std::max(length_, 1);
  const int strips = std::max(1, (length_ + rows - 1) / rows);
  const auto stripBytes = static_cast<uint32_t>(int64_t{rows} * rowBytes());
  std::vector<uint32_t> offsets, counts;
  for (int i = 0; i < strips; ++i) {
    const auto offset = static_cast<uint32_t>(kImageDataOffset) + static_cast<uint32_t>(i) * stripBytes;
    offsets.push_back(offset);
    const int64_t left = int64_t{kImageDataOffset} + imageSize - offset;
    // The last strip may be shorter. Ten rows of 100 bytes in strips of 4 give counts of 400, 400
    // and 200. If explicit image data ends early, strips beyond it get 0.
    counts.push_back(static_cast<uint32_t>(std::clamp<int64_t>(left, 0, stripBytes)));
  }
  const auto shortOrLong = [](uint16_t tag, uint32_t value) {
    return value <= 0xFFFF ? TiffEntry::shorts(tag, {static_cast<uint16_t>(value)}) : TiffEntry::longs(tag, {value});
  };

  // The map keeps the entries in ascending tag order, as TIFF asks for, and holds one entry for
  // each tag.
  std::map<uint16_t, TiffEntry> entries;
  const auto add = [&](TiffEntry e) { entries[e.tag] = std::move(e); };
  add(shortOrLong(256, static_cast<uint32_t>(width_)));
  add(shortOrLong(257, static_cast<uint32_t>(length_)));
  // One value for each sample, so four samples take 8 bytes and are stored outside the entry.
  add(TiffEntry::shorts(
      258, std::vector<uint16_t>(static_cast<size_t>(std::max(samples_, 1)), static_cast<uint16_t>(bits_))));
  add(TiffEntry::shorts(259, {static_cast<uint16_t>(compression_)}));
  add(TiffEntry::shorts(262, {static_cast<uint16_t>(photometric_)}));
  if (shortStripOffsets_) {
    add(TiffEntry::shorts(273, std::vector<uint16_t>(offsets.begin(), offsets.end())));
  } else {
    add(TiffEntry::longs(273, offsets));
  }
  add(TiffEntry::shorts(277, {static_cast<uint16_t>(samples_)}));
  add(shortOrLong(278, static_cast<uint32_t>(rows)));
  add(TiffEntry::longs(279, counts));
  add(TiffEntry::rational(282, xResolution_, 1));
  add(TiffEntry::rational(283, yResolution_, 1));
  add(TiffEntry::shorts(284, {static_cast<uint16_t>(planar_)}));
  add(TiffEntry::shorts(296, {resolutionUnit_}));
  // The standard entries go first, so that replacements survive the clearing.
  if (!standardEntries_) entries.clear();
  for (const auto tag : omitted_) entries.erase(tag);
  for (const auto& [tag, e] : replaced_) entries[tag] = e;

  std::vector<TiffEntry> out;
  for (auto& [tag, e] : entries) out.push_back(std::move(e));
  out.insert(out.end(), appended_.begin(), appended_.end());
  return out;
}

std::vector<uint8_t> CmykTiff::bytes() const {
  const ByteWriter writer(bigEndian_);
  const std::vector<uint8_t> image = imageBytes();
  const auto imageSize = static_cast<int32_t>(image.size());
  const std::vector<TiffEntry> entries = directory(imageSize);

  std::vector<uint8_t> out;
  // Room for the image and a directory at once (which also spares GCC's
  // -O3 a false bounds warning on the small first vector).
  out.reserve(kImageDataOffset + image.size() + 12 * entries.size() + 4096);
  out.push_back(bigEndian_ ? 'M' : 'I');
  out.push_back(bigEndian_ ? 'M' : 'I');
  writer.put(out, 2, version_, 2);
  out.resize(kImageDataOffset, 0);  // the directory's offset follows below
  out.insert(out.end(), image.begin(), image.end());
  // TIFF wants the directory at an even offset.
  if (out.size() % 2) out.push_back(0);
  const auto directoryOffset = static_cast<uint32_t>(out.size());
  writer.put(out, 4, directoryOffset, 4);

  // The stored count may be overridden, but the space below is reckoned from the real number of
  // entries.
  writer.put(out, directoryOffset, entryCount_.value_or(static_cast<uint16_t>(entries.size())), 2);
  size_t dataAt = directoryOffset + 2 + 12 * entries.size() + 4;
  // Besides ending the chain of directories, this lengthens the buffer over all the entries with
  // zeros. The copy of short values below relies on that room and does not fill the rest of the
  // field.
  writer.put(out, dataAt - 4, 0, 4);  // no next directory
  for (size_t i = 0; i < entries.size(); ++i) {
    const TiffEntry& e = entries[i];
    const size_t at = directoryOffset + 2 + 12 * i;
    writer.put(out, at, e.tag, 2);
    writer.put(out, at + 2, e.type, 2);
    writer.put(out, at + 4, e.count, 4);
    if (e.kind == TiffEntry::Kind::RawField) {
      writer.put(out, at + 8, e.rawField, 4);
      continue;
    }
    const std::vector<uint8_t> data = writer.encode(e);
    // Up to four bytes fit into the entry itself, at the start of the field in either byte order.
    if (e.kind == TiffEntry::Kind::Values && data.size() <= 4) {
      std::copy(data.begin(), data.end(), out.begin() + static_cast<std::ptrdiff_t>(at + 8));
      continue;
    }
    writer.put(out, at + 8, static_cast<uint32_t>(dataAt), 4);
    out.resize(dataAt);
    out.insert(out.end(), data.begin(), data.end());
    // The next value starts at an even offset: data ending at 1001 moves it to 1002, and the
    // resize above fills the gap.
    dataAt = out.size() + out.size() % 2;
  }
  return out;
}

void CmykTiff::writeFile(const std::filesystem::path& path) const {
  const std::vector<uint8_t> content = bytes();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
  // A failed open also leaves the stream in error, so one test covers opening and writing.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace testing_support
