/*
 * Checks the TIFF reader on files that CmykTiff builds in memory, on sample files from disk, and
 * on one host file whose reads fail. Most tests run a table of cases: each case is turned into
 * bytes, walked by readTiff(), and compared by image info, outcome and report text. The strip and
 * scanline tests then use the same MemoryFile for firstStripOffset() and readSourceLine(), and its
 * seek and read counters show whether the file was touched at all. The Samples fixture runs these
 * steps in the order a job needs them: directory, layout check, first strip, rows.
 */
#include "converter/tiff/tiff_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "converter/tiff/tag_report.h"
#include "platform/dos/host_file.h"
#include "tests/support/memory_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tiff_writer.h"

namespace tiff {
namespace {

using testing_support::CmykTiff;
using testing_support::MemoryFile;
using testing_support::TiffEntry;
namespace type = testing_support::tiff_type;

// One walk of a directory: what readTiff() returned, and the text it appended to a report that was
// empty before.
struct Reading {
  TiffReadResult result;
  std::string report;
};

Reading readBytes(std::vector<uint8_t> bytes) {
  MemoryFile file(std::move(bytes));
  Reading reading;
  reading.result = readTiff(file, reading.report);
  return reading;
}

Reading read(const CmykTiff& tiff) { return readBytes(tiff.bytes()); }

// The report's lines without their carriage returns.
std::vector<std::string> lines(const std::string& report) {
  // Splits at kReportLineEnd and drops the terminator, so an empty report gives no lines and two
  // terminators in a row give an empty line.
  std::vector<std::string> out;
  std::string line;
  for (const char c : report) {
    if (c == kReportLineEnd) {
      out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // Text after the last terminator is not returned as a line; it fails the test here instead.
  EXPECT_TRUE(line.empty()) << "unterminated last line: " << line;
  return out;
}

// The heading ends this many lines, so listed[kHeadingLines + i] is the line of directory entry i,
// counted from 0.
constexpr size_t kHeadingLines = 3;

// The description part of an entry line.
std::string descriptionOf(const std::string& line) { return line.size() > 24 ? line.substr(24) : ""; }

// The version number behind the byte order mark is not checked, so 43 and 0 pass like any other.
// Both mark bytes must agree: "IM" is refused.
TEST(ReadTiff, HeaderSelectsByteOrderAndRejectsOtherFiles) {
  auto ii = CmykTiff{8, 2}.bytes();
  auto mm = CmykTiff{8, 2}.bigEndian().bytes();
  auto otherVersion = CmykTiff{8, 2}.version(43).bytes();
  auto zeroVersion = CmykTiff{8, 2}.version(0).bytes();
  auto notTiff = ii;
  notTiff[0] = 'X';
  auto mixed = ii;
  mixed[1] = 'M';
  // In the one-byte and empty cases the missing header bytes read as zero, so neither mark matches
  // and the outcome is NotTiff, not ReadFailed.
  const struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    TiffOutcome outcome;
    bool bigEndian;
  } cases[] = {
      {"II", ii, TiffOutcome::Ok, false},
      {"MM", mm, TiffOutcome::Ok, true},
      {"version 43", otherVersion, TiffOutcome::Ok, false},
      {"version 0", zeroVersion, TiffOutcome::Ok, false},
      {"XI", notTiff, TiffOutcome::NotTiff, false},
      {"IM", mixed, TiffOutcome::NotTiff, false},
      {"one byte", {'I'}, TiffOutcome::NotTiff, false},
      {"empty", {}, TiffOutcome::NotTiff, false},
  };
  for (const Case& c : cases) {
    const Reading r = readBytes(c.bytes);
    EXPECT_EQ(r.result.outcome, c.outcome) << c.name;
    EXPECT_EQ(r.result.info.bigEndian, c.bigEndian) << c.name;
    // readTiff() returns on a bad mark before it appends the heading, so the report must still be
    // empty.
    if (c.outcome == TiffOutcome::NotTiff) {
      EXPECT_EQ(r.report, "") << c.name;
    } else {
      // The right width proves that the directory was found and decoded in the chosen byte order,
      // not just that the mark was recognised.
      EXPECT_EQ(r.result.info.imageWidth, 8) << c.name;
      EXPECT_EQ(r.report.substr(0, tagReportHeading().size()), tagReportHeading()) << c.name;
    }
  }
}

TEST(ReadTiff, NotTiffMessageNamesTheFile) {
  EXPECT_EQ(notTiffMessage("PHOTO.TIF"), (std::vector<std::string>{"", "     File PHOTO.TIF Is not a TIFF"}));
}

// The report is a running text of the caller's: readTiff() must add to it and never clear it. The
// 6 is the length of "before".
TEST(ReadTiff, AppendsToTheReport) {
  MemoryFile file(CmykTiff{8, 2}.bytes());
  std::string report = "before";
  readTiff(file, report);
  EXPECT_EQ(report.substr(0, 6 + tagReportHeading().size()), "before" + tagReportHeading());
}

TEST(ReadTiff, FillsTheImageInfoInBothByteOrders) {
  // 70000 rows need LONG values; the image data are left out, as the reader never looks at them.
  // 300 bytes of data put the directory past offset 255.
  struct Expected {
    // The fields in the order of the brace lists below; firstStripOffset is left out because
    // readTiff() does not fill it.
    bool bigEndian;
    int16_t imageWidth, bitsPerSample, samplesPerPixel;
    int32_t imageLength, stripCount, stripOffsets;
    int16_t xResolution, yResolution;
  };
  // With 300 bytes of image data the directory starts at 8 + 300 = 308, or 0x0134, so two bytes of
  // its offset matter. The length 70000 does not fit in 16 bits and would come back as 4464 if it
  // were cut like the width.
  const struct Case {
    const char* name;
    CmykTiff tiff;
    Expected expected;
  } cases[] = {
      // clang-format off
      {"II one strip", CmykTiff{640, 480}.imageData(std::vector<uint8_t>(300)).resolution(150, 72, 2),
       {false, 640, 8, 4, 480, 1, 8, 150, 72}},
      {"MM one strip", CmykTiff{640, 480}.bigEndian().imageData(std::vector<uint8_t>(300)).resolution(150, 72, 2),
       {true, 640, 8, 4, 480, 1, 8, 150, 72}},
      {"MM long length", CmykTiff{640, 70000}.bigEndian().imageData({}), {true, 640, 8, 4, 70000, 1, 8, 300, 300}},
      {"II long length", CmykTiff{640, 70000}.imageData({}), {false, 640, 8, 4, 70000, 1, 8, 300, 300}},
      // clang-format on
  };
  for (const Case& c : cases) {
    const Reading r = read(c.tiff);
    const TiffImageInfo& info = r.result.info;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(r.result.outcome, TiffOutcome::Ok);
    EXPECT_EQ(info.bigEndian, c.expected.bigEndian);
    EXPECT_EQ(info.imageWidth, c.expected.imageWidth);
    EXPECT_EQ(info.bitsPerSample, c.expected.bitsPerSample);
    EXPECT_EQ(info.samplesPerPixel, c.expected.samplesPerPixel);
    EXPECT_EQ(info.imageLength, c.expected.imageLength);
    EXPECT_EQ(info.stripCount, c.expected.stripCount);
    EXPECT_EQ(info.stripOffsets, c.expected.stripOffsets);
    EXPECT_EQ(info.firstStripOffset, 0);  // worked out by firstStripOffset()
    EXPECT_EQ(info.xResolution, c.expected.xResolution);
    EXPECT_EQ(info.yResolution, c.expected.yResolution);
    // Each of the writer's 13 standard entries gives one line, whether or not the reader has an
    // action for its tag.
    EXPECT_EQ(lines(r.report).size(), kHeadingLines + 13);
  }
}

// Each case changes the entry under test and looks at one field of the result. Together they cover
// the three ways a value is decoded (single byte, single SHORT, whole field) and the tags whose
// value is an offset to follow.
TEST(ReadTiff, TagActionsDecodeTheValueField) {
  using Field = std::function<int32_t(const TiffImageInfo&)>;
  // The accessors widen to 32 bits, so one expected column serves the 16-bit fields, sign
  // included, and the 32-bit length.
  const Field width = [](const TiffImageInfo& i) { return i.imageWidth; };
  const Field length = [](const TiffImageInfo& i) { return i.imageLength; };
  const Field bits = [](const TiffImageInfo& i) { return i.bitsPerSample; };
  const Field samples = [](const TiffImageInfo& i) { return i.samplesPerPixel; };
  const Field xResolution = [](const TiffImageInfo& i) { return i.xResolution; };
  const Field yResolution = [](const TiffImageInfo& i) { return i.yResolution; };
  // Image data whose bytes at file offset 16 read 0x1234 little-endian.
  std::vector<uint8_t> data(64, 0);
  // The image data begin at file offset 8, so index 8 of the vector is file offset 16.
  data[8] = 0x34;
  data[9] = 0x12;
  // Worked values: 70000 - 65536 = 4464 and 40000 - 65536 = -25536 once cut to a signed 16-bit
  // number. The SBYTE 0xC8 gives 200, not -56, because the field's first byte is taken unsigned.
  // The little-endian pair {5, 1} packs to 0x00010005, whose low 16 bits are 5. The offset
  // 0x80000000 is negative as a signed number, so nothing is read and the numerator stays 0.
  const struct Case {
    const char* name;
    CmykTiff tiff;
    Field field;
    int32_t expected;
  } cases[] = {
      {"MM SHORT 0x0280", CmykTiff{1, 1}.bigEndian().entry(TiffEntry::shorts(256, {0x0280})), width, 640},
      {"MM LONG width", CmykTiff{1, 1}.bigEndian().entry(TiffEntry::longs(256, {0x0280})), width, 640},
      {"LONG width keeps low 16 bits", CmykTiff{1, 1}.entry(TiffEntry::longs(256, {70000})), width, 4464},
      {"width 40000 is negative", CmykTiff{1, 1}.entry(TiffEntry::shorts(256, {40000})), width, -25536},
      {"single BYTE is the first byte", CmykTiff{1, 1}.entry(TiffEntry::raw(256, type::kByte, 1, 0xFFFFFFC8)), width,
       200},
      {"MM single BYTE", CmykTiff{1, 1}.bigEndian().entry(TiffEntry::raw(256, type::kSByte, 1, 0xC8FFFFFF)), width,
       200},
      {"SHORT with count 2 is the packed field", CmykTiff{1, 1}.entry(TiffEntry::shorts(256, {5, 1})), width, 5},
      {"SHORT length is unsigned", CmykTiff{1, 1}.entry(TiffEntry::shorts(257, {0xFFFF})), length, 65535},
      {"MM LONG length", CmykTiff{1, 1}.bigEndian().entry(TiffEntry::longs(257, {0x01020304})), length, 0x01020304},
      {"MM samples", CmykTiff{1, 1}.bigEndian().samples(3), samples, 3},
      {"bits list of 4 at an offset", CmykTiff{1, 1}, bits, 8},
      {"MM bits list of 4", CmykTiff{1, 1}.bigEndian(), bits, 8},
      {"bits list of 3", CmykTiff{1, 1}.samples(3), bits, 8},
      {"bits list of 16", CmykTiff{1, 1}.bits(16), bits, 16},
      {"single bits value 8", CmykTiff{1, 1}.entry(TiffEntry::shorts(258, {8})), bits, 8},
      // Deliberate: a single value above 8 is taken to be an offset too.
      {"single bits value 16 read at offset 16", CmykTiff{1, 1}.imageData(data).entry(TiffEntry::shorts(258, {16})),
       bits, 0x1234},
      {"bits list past the end gives 0", CmykTiff{1, 1}.entry(TiffEntry::raw(258, type::kShort, 4, 99999)), bits, 0},
      {"X resolution numerator", CmykTiff{1, 1}.resolution(72, 300, 2), xResolution, 72},
      {"MM Y resolution numerator", CmykTiff{1, 1}.bigEndian().resolution(72, 300, 2), yResolution, 300},
      {"resolution keeps low 16 bits", CmykTiff{1, 1}.resolution(70000, 300, 2), xResolution, 4464},
      {"resolution past the end gives 0", CmykTiff{1, 1}.entry(TiffEntry::raw(282, type::kRational, 1, 99999)),
       xResolution, 0},
      {"resolution at a negative offset gives 0",
       CmykTiff{1, 1}.entry(TiffEntry::raw(283, type::kRational, 1, 0x80000000)), yResolution, 0},
      {"later entry wins", CmykTiff{640, 1}.appendEntry(TiffEntry::shorts(256, {100})), width, 100},
      {"absent tag leaves zero", CmykTiff{1, 1}.without(277), samples, 0},
  };
  for (const Case& c : cases) {
    const Reading r = read(c.tiff);
    // Odd values never change the outcome; that takes a wrong byte order mark, a Compression value
    // other than 1 or a failed read.
    EXPECT_EQ(r.result.outcome, TiffOutcome::Ok) << c.name;
    EXPECT_EQ(c.field(r.result.info), c.expected) << c.name;
  }
}

TEST(ReadTiff, ReportDataColumnShowsTheValueAfterTheAction) {
  const Reading r = read(CmykTiff{640, 480}.imageData({}));
  const auto listed = lines(r.report);
  // The indexing below would run past the vector if lines were missing, so this check has to stop
  // the test.
  ASSERT_GE(listed.size(), kHeadingLines + 3);
  // The columns take 4, 3, 4 and 11 characters for tag, type, count and value, then two spaces: 24
  // in all, which is where descriptionOf() cuts.
  EXPECT_EQ(listed[kHeadingLines + 0], " 256  3   1        640  Image Width");
  EXPECT_EQ(listed[kHeadingLines + 1], " 257  3   1        480  Scan Lines");
  // The entry's field holds the offset of a list of 4 values, yet the line shows 8: the tag's
  // action replaces the value with the first list entry before the line is written.
  EXPECT_EQ(listed[kHeadingLines + 2], " 258  3   4          8  Bits Per Sample");
}

// Tags are compared as signed 16-bit numbers against 17001. So 33432 becomes -32104 and 34665
// becomes -30871, both below the limit, and the walk goes on past them. 17000 is the highest tag
// still listed.
TEST(ReadTiff, HighTagsEndTheWalkButNegativeOnesDoNot) {
  const Reading r = read(CmykTiff{640, 1}
                             .withoutStandardEntries()
                             .appendEntry(TiffEntry::shorts(256, {640}))
                             .appendEntry(TiffEntry::shorts(33432, {1}))
                             .appendEntry(TiffEntry::longs(34665, {0}))
                             .appendEntry(TiffEntry::shorts(17000, {1}))
                             .appendEntry(TiffEntry::shorts(17001, {1}))
                             .appendEntry(TiffEntry::shorts(256, {100})));
  EXPECT_EQ(r.result.info.imageWidth, 640);  // the entry after 17001 is not read
  const auto listed = lines(r.report);
  // Listed are 256, 33432, 34665 and 17000; the walk breaks at 17001 before a line is written for
  // it.
  ASSERT_EQ(listed.size(), kHeadingLines + 4);
  // A tag too wide for its four characters appears as % and its last three digits: -32104 gives
  // %104, -30871 gives %871 and 17000 gives %000.
  EXPECT_EQ(listed[kHeadingLines + 1].substr(0, 4), "%104");
  EXPECT_EQ(listed[kHeadingLines + 2].substr(0, 4), "%871");
  EXPECT_EQ(listed[kHeadingLines + 3].substr(0, 4), "%000");
}

// 0xFFFF is -1 and 0x8000 is -32768 as a signed count, so the loop does not run, just as with 0.
// The heading is appended before the loop and is therefore still there.
TEST(ReadTiff, EntryCountIsSigned) {
  for (const uint16_t count : {uint16_t{0}, uint16_t{0xFFFF}, uint16_t{0x8000}}) {
    const Reading r = read(CmykTiff{640, 480}.entryCount(count));
    EXPECT_EQ(r.result.outcome, TiffOutcome::Ok) << count;
    EXPECT_EQ(r.result.info.imageWidth, 0) << count;
    EXPECT_EQ(r.report, tagReportHeading()) << count;
  }
  // Counts above 255 are read in full, in either byte order.
  for (const bool big : {false, true}) {
    CmykTiff tiff{8, 1};
    tiff.bigEndian(big);
    // Tags 1000 to 1299 add 300 entries to the standard 13. The sum 313 is 0x0139, so a count
    // taken from its low byte alone would stop after 57. None of these tags has an action or
    // reaches the end-of-walk limit.
    for (uint16_t tag = 1000; tag < 1300; ++tag) tiff.entry(TiffEntry::shorts(tag, {1}));
    const Reading r = read(tiff);
    EXPECT_EQ(lines(r.report).size(), kHeadingLines + 13 + 300) << big;
  }
}

// A refused Compression entry returns from inside the walk, so fields of earlier tags are filled
// and those of later tags stay zero.
TEST(ReadTiff, CompressionOtherThanOneStopsTheWalk) {
  for (const bool big : {false, true}) {
    const Reading r = read(CmykTiff{640, 480}.bigEndian(big).compression(5).imageData({}));
    EXPECT_EQ(r.result.outcome, TiffOutcome::Compressed) << big;
    EXPECT_EQ(r.result.info.samplesPerPixel, 0) << big;  // tag 277 comes after 259
    // The lines are those of 256, 257 and 258; the return comes before the line of 259 itself is
    // appended.
    EXPECT_EQ(lines(r.report).size(), kHeadingLines + 3) << big;
  }
  // The value 1 lets the walk go on, and entry 3, the Compression entry, gets its line.
  const Reading plain = read(CmykTiff{640, 480}.compression(1).imageData({}));
  EXPECT_EQ(plain.result.outcome, TiffOutcome::Ok);
  EXPECT_EQ(descriptionOf(lines(plain.report)[kHeadingLines + 3]), "Non Compressed");
}

// The two checks are independent: 8 x 5 fails both, while 16 x 4 has an allowed number of samples
// but the product 64. The layouts 16 x 2 and 32 x 1 pass because the product is tested and not its
// factors. For 16392 x 4 the product is 65568, and 65568 - 65536 = 32.
TEST(ReadTiff, SuitabilityChecksUseTheExactProduct) {
  const struct Case {
    int16_t bits, samples;
    bool multiChannel, cmyk;
  } cases[] = {
      // clang-format off
      {8, 4, false, true},   {16, 2, false, true}, {32, 1, false, true},      {8, 3, false, false},
      {16, 4, false, false}, {8, 5, true, false},  {16392, 4, false, true},  // the 16-bit product wraps round to 32
      {0, 0, false, false},
      // clang-format on
  };
  for (const Case& c : cases) {
    // The checks read just these two fields, so no file is needed.
    TiffImageInfo info;
    info.bitsPerSample = c.bits;
    info.samplesPerPixel = c.samples;
    EXPECT_EQ(isMultiChannel(info), c.multiChannel) << c.bits << "x" << c.samples;
    EXPECT_EQ(isCmykLayout(info), c.cmyk) << c.bits << "x" << c.samples;
  }
  // An RGBA image passes: the pixels are read as C, M, Y, K.
  const Reading rgba = read(CmykTiff{4, 4}.photometric(2));
  EXPECT_EQ(rgba.result.outcome, TiffOutcome::Ok);
  EXPECT_FALSE(isMultiChannel(rgba.result.info));
  EXPECT_TRUE(isCmykLayout(rgba.result.info));
  // The photometric value has no field in TiffImageInfo; it shows in the report and has no part in
  // the two checks.
  EXPECT_EQ(descriptionOf(lines(rgba.report)[kHeadingLines + 4]), "True Color Image");
}

// Covers each path of firstStripOffset(): the value itself for at most one strip, two SHORTs
// packed in the field, and a list read from the file as SHORT or LONG values.
TEST(FirstStripOffset, SingleStripOrFirstListEntry) {
  const struct Case {
    const char* name;
    CmykTiff tiff;
    // Checked along with the offset, because the count decides whether tag 273 holds an offset or
    // points to a list. The 10 rows make 5 strips at 2 rows each, and 4 strips at 3 rows each, the
    // last with a single row.
    int32_t stripCount;
    int32_t expected;
  } cases[] = {
      {"one strip", CmykTiff{4, 10}.entry(TiffEntry::longs(273, {1234})), 1, 1234},
      {"MM one strip", CmykTiff{4, 10}.bigEndian().entry(TiffEntry::longs(273, {1234})), 1, 1234},
      {"SHORT one strip", CmykTiff{4, 10}.entry(TiffEntry::shorts(273, {1234})), 1, 1234},
      {"list of 5", CmykTiff{4, 10}.entry(TiffEntry::longs(273, {70000, 1, 2, 3, 4})), 5, 70000},
      {"MM list of 5", CmykTiff{4, 10}.bigEndian().entry(TiffEntry::longs(273, {70000, 1, 2, 3, 4})), 5, 70000},
      {"SHORT list of 5", CmykTiff{4, 10}.entry(TiffEntry::shorts(273, {1234, 1, 2, 3, 4})), 5, 1234},
      {"MM SHORT list of 5", CmykTiff{4, 10}.bigEndian().entry(TiffEntry::shorts(273, {1234, 1, 2, 3, 4})), 5, 1234},
      {"SHORT pair inline", CmykTiff{4, 10}.entry(TiffEntry::shorts(273, {1234, 5678})), 2, 1234},
      {"MM SHORT pair inline", CmykTiff{4, 10}.bigEndian().entry(TiffEntry::shorts(273, {1234, 5678})), 2, 1234},
      {"writer's strips", CmykTiff{4, 10}.rowsPerStrip(2), 5, CmykTiff::kImageDataOffset},
      {"writer's SHORT strips", CmykTiff{4, 10}.rowsPerStrip(3).shortStripOffsets(), 4, CmykTiff::kImageDataOffset},
      {"list past the end", CmykTiff{4, 10}.entry(TiffEntry::raw(273, type::kLong, 5, 99999)), 5, 0},
      {"no strip offsets", CmykTiff{4, 10}.without(273), 0, 0},
  };
  for (const Case& c : cases) {
    // The same file must serve both calls: readTiff() keeps just the position of the list, and
    // firstStripOffset() goes back to read its first entry.
    MemoryFile file(c.tiff.bytes());
    std::string report;
    const TiffImageInfo info = readTiff(file, report).info;
    EXPECT_EQ(info.stripCount, c.stripCount) << c.name;
    // For the inline pair, 1234 is 0x04D2 and 5678 is 0x162E. Little-endian decoding gives
    // 0x162E04D2 with the first offset in the low half; big-endian gives 0x04D2162E with it in the
    // high half. A list past the end reads as zeros and gives 0.
    EXPECT_EQ(firstStripOffset(file, info), c.expected) << c.name;
  }
}

// A line buffer of w + 1 cells, filled with a marker so that untouched bytes show.
std::vector<uint8_t> markedLine(int width) { return std::vector<uint8_t>(static_cast<size_t>(width + 1) * 4, 0xEE); }

// A row is found by arithmetic alone, so reading row 100 costs no more calls than reading row 0.
TEST(ReadSourceLine, ReadsOneRowWithOneSeekAndOneRead) {
  const CmykTiff tiff{3001, 101};
  MemoryFile file(tiff.bytes());
  auto line = markedLine(3001);
  readSourceLine(file, CmykTiff::kImageDataOffset, 3001, 100, line.data());
  // A row is 3001 x 4 = 12004 bytes, so row 100 starts 1200400 bytes behind the first.
  EXPECT_EQ(file.lastSeek(), CmykTiff::kImageDataOffset + 1200400);
  EXPECT_EQ(file.seekCalls(), 1);
  EXPECT_EQ(file.readCalls(), 1);
  // The pattern depends on column, row and sample, so a line from the wrong place would show.
  for (int x = 0; x < 3001; ++x)
    for (int s = 0; s < 4; ++s)
      ASSERT_EQ(line[static_cast<size_t>(4 * x + s)], CmykTiff::patternByte(x, 100, s)) << x << "," << s;
  EXPECT_EQ(line[4 * 3001], 0xEE);  // the spare cell is not touched
}

TEST(ReadSourceLine, LeavesWhatCannotBeReadUnchanged) {
  const CmykTiff tiff{10, 3};
  auto bytes = tiff.bytes();
  // A row is 10 x 4 = 40 bytes: two whole rows stay, then 12 bytes of the third.
  bytes.resize(CmykTiff::kImageDataOffset + 2 * 40 + 12);  // row 2 cut after 3 pixels
  MemoryFile file(bytes);

  auto line = markedLine(10);
  readSourceLine(file, CmykTiff::kImageDataOffset, 10, 2, line.data());
  // The first 12 bytes come from the file; the rest of the row and the spare cell keep the marker.
  for (size_t i = 0; i < line.size(); ++i) {
    const int x = static_cast<int>(i / 4), s = static_cast<int>(i % 4);
    EXPECT_EQ(line[i], i < 12 ? CmykTiff::patternByte(x, 2, s) : 0xEE) << i;
  }

  // The seek count tells two kinds of unread row apart. A row past the end is sought and delivers
  // nothing. The others are turned away before the file is touched: 16382 x 4 x 40000 is
  // 2621120000, above the 32-bit limit of 2147483647, row -1 gives 8 - 40 = -32, and a width of
  // zero returns at once.
  const struct Case {
    const char* name;
    int32_t first;
    int16_t width;
    int32_t row;
    int seeks;
  } cases[] = {
      {"row past the end", CmykTiff::kImageDataOffset, 10, 50, 1},
      {"offset beyond 2 GiB", CmykTiff::kImageDataOffset, 16382, 40000, 0},
      {"negative first offset", -8, 10, 0, 0},
      {"negative row", CmykTiff::kImageDataOffset, 10, -1, 0},
      {"zero width", CmykTiff::kImageDataOffset, 0, 0, 0},
  };
  for (const Case& c : cases) {
    MemoryFile f(bytes);
    auto untouched = markedLine(std::max<int>(c.width, 1));
    // The buffer starts as a copy, so comparing the two whole vectors shows a change to any byte.
    auto buffer = untouched;
    readSourceLine(f, c.first, c.width, c.row, buffer.data());
    EXPECT_EQ(buffer, untouched) << c.name;
    EXPECT_EQ(f.seekCalls(), c.seeks) << c.name;
  }
}

// A read the host fails is no end of the file: /proc/self/mem is a regular
// file whose reads at offset 0 fail with EIO, as a bad disk's would.
TEST(ReadTiff, AFailedReadIsAnErrorNotTheEnd) {
  const auto file = platform::openHostFile("/proc/self/mem", O_RDONLY, false);
  ASSERT_NE(file, nullptr);
  std::string report;
  const auto read = readTiff(*file, report);
  EXPECT_EQ(read.outcome, TiffOutcome::ReadFailed);
  EXPECT_EQ(read.failure, "Input/output error");
  // The header is the first read, so the failure comes before the heading is appended.
  EXPECT_TRUE(report.empty());
  std::vector<uint8_t> line(40, 0xEE);
  // The -1 sets a failed read apart from the end of the file, which gives 0 or a short count.
  EXPECT_EQ(readSourceLine(*file, 0, 10, 0, line.data()), -1);
  EXPECT_EQ(line, std::vector<uint8_t>(40, 0xEE));
  bool unread = false;
  TiffImageInfo info;
  // With a count of 0 or 1 firstStripOffset() returns the stored value without reading, and the
  // flag would never be set. The type stays 0, which takes the path for 32-bit offsets.
  info.stripCount = 3;
  // The returned offset is 0, as for a list past the end, so the flag alone shows the failure.
  firstStripOffset(*file, info, &unread);
  EXPECT_TRUE(unread);
}

// Cuts one file at four places. The outcome stays Ok throughout, since missing bytes read as zero
// and are no failed read.
TEST(ReadTiff, TruncatedFilesAreWalkedWithZeros) {
  const CmykTiff tiff = CmykTiff{640, 2}.imageData(std::vector<uint8_t>(16));
  const auto whole = tiff.bytes();
  // The 8 bytes of the header and the 16 bytes of image data come before the directory.
  const int32_t directory = 8 + 16;
  // The sizes follow the directory's layout: 2 bytes for the count, 12 for each entry and 4 behind
  // the last. With the header alone the count reads as zero and nothing is listed. Once the count
  // is there, all 13 entries are walked. The bits are 0 when either entry 258 or the list it
  // points to is cut off.
  const struct Case {
    const char* name;
    size_t size;
    int16_t width, bits;
    size_t entryLines;
  } cases[] = {
      {"header only", 8, 0, 0, 0},
      {"directory cut after two entries", directory + 2 + 24, 640, 0, 13},
      {"values after the directory missing", directory + 2 + 13 * 12 + 4, 640, 0, 13},
      {"whole file", whole.size(), 640, 8, 13},
  };
  for (const Case& c : cases) {
    const Reading r = readBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(c.size)));
    EXPECT_EQ(r.result.outcome, TiffOutcome::Ok) << c.name;
    EXPECT_EQ(r.result.info.imageWidth, c.width) << c.name;
    EXPECT_EQ(r.result.info.bitsPerSample, c.bits) << c.name;
    const auto listed = lines(r.report);
    ASSERT_EQ(listed.size(), kHeadingLines + c.entryLines) << c.name;
    if (c.size == directory + 2 + 24) {
      // The missing entries read as zeros, and the walk goes on.
      EXPECT_EQ(listed.back(), "   0  0   0          0  Unsupported");
    }
  }
}

// The shared samples written by other tools.
class Samples : public testing::Test {
 protected:
  // A failed ASSERT in SetUp() keeps the test body from running, so a missing folder gives this
  // message instead of a string of later failures.
  void SetUp() override {
    folder_ = testing_support::samplesFolder();
    ASSERT_TRUE(std::filesystem::exists(folder_ / "wizard-ii.tif")) << "no samples in " << folder_;
  }

  // Takes the whole sample into memory. A file that cannot be opened fails the test here and gives
  // an empty MemoryFile, which readTiff() then reports as NotTiff.
  MemoryFile open(const char* name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return MemoryFile(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
  }

  // The rows stay empty when load() finds an image it does not read as CMYK.
  struct Sample {
    TiffReadResult result;
    std::string report;
    std::vector<std::vector<uint8_t>> rows;
  };

  // Goes through the reader's steps in order: the directory first, as it gives the byte order and
  // strip fields that firstStripOffset() needs, then the first strip's offset, then the rows.
  Sample load(const char* name) const {
    MemoryFile file = open(name);
    Sample s;
    s.result = readTiff(file, s.report);
    const TiffImageInfo& info = s.result.info;
    // The width must be positive before it sizes the line buffer below. A negative one would turn
    // into a huge size_t.
    if (s.result.outcome != TiffOutcome::Ok || !isCmykLayout(info) || info.imageWidth <= 0) return s;
    const int32_t first = firstStripOffset(file, info);
    for (int32_t row = 0; row < info.imageLength; ++row) {
      // Each line starts at zero and has one cell more than the image is wide. That cell stays
      // zero, so it does not disturb the comparison of rows between samples.
      std::vector<uint8_t> line(static_cast<size_t>(info.imageWidth + 1) * 4, 0);
      // Rows are counted on from the first strip without regard to strip boundaries, which relies
      // on the strips following one another without gaps.
      readSourceLine(file, first, info.imageWidth, row, line.data());
      s.rows.push_back(std::move(line));
    }
    return s;
  }

  std::filesystem::path folder_;
};

// The same picture is stored in both byte orders and in 20, 1 and 320 strips. Equal rows show that
// neither the byte order nor the strip layout reaches the pixels.
TEST_F(Samples, ByteOrdersAndStripLayoutsGiveTheSameImage) {
  const Sample ii = load("wizard-ii.tif");
  const Sample mm = load("wizard-mm.tif");
  const Sample rows1 = load("wizard-rows1.tif");
  for (const Sample* s : {&ii, &mm, &rows1}) {
    EXPECT_EQ(s->result.outcome, TiffOutcome::Ok);
    EXPECT_EQ(s->result.info.imageWidth, 240);
    EXPECT_EQ(s->result.info.imageLength, 320);
    EXPECT_EQ(s->result.info.bitsPerSample, 8);
    EXPECT_EQ(s->result.info.samplesPerPixel, 4);
    EXPECT_FALSE(isMultiChannel(s->result.info));
    EXPECT_TRUE(isCmykLayout(s->result.info));
    // Stops the test on a short image, because row 160 is indexed at the end.
    ASSERT_EQ(s->rows.size(), 320u);
  }
  EXPECT_FALSE(ii.result.info.bigEndian);
  EXPECT_TRUE(mm.result.info.bigEndian);
  // 20 strips for 320 rows make 16 rows a strip; the third file has one row in each.
  EXPECT_EQ(ii.result.info.stripCount, 20);
  EXPECT_EQ(mm.result.info.stripCount, 1);
  EXPECT_EQ(rows1.result.info.stripCount, 320);
  EXPECT_TRUE(ii.rows == mm.rows);
  EXPECT_TRUE(ii.rows == rows1.rows);
  // Not a blank image: the rows hold ink.
  EXPECT_NE(ii.rows[160], std::vector<uint8_t>(ii.rows[160].size(), 0));
}

// Shows which layouts readTiff() itself refuses and which it accepts and leaves to isCmykLayout().
TEST_F(Samples, RefusalsAndOddLayouts) {
  EXPECT_EQ(load("wizard-lzw.tif").result.outcome, TiffOutcome::Compressed);

  const Sample rgb = load("wizard-rgb.tif");
  EXPECT_EQ(rgb.result.outcome, TiffOutcome::Ok);
  EXPECT_EQ(rgb.result.info.samplesPerPixel, 3);
  // 8 x 3 = 24, so the layout check turns this image away, not the walk.
  EXPECT_EQ(rgb.result.info.bitsPerSample * rgb.result.info.samplesPerPixel, 24);
  EXPECT_FALSE(isCmykLayout(rgb.result.info));

  const Sample deep = load("wizard-16bit.tif");
  EXPECT_EQ(deep.result.outcome, TiffOutcome::Ok);
  EXPECT_EQ(deep.result.info.bitsPerSample, 16);
  EXPECT_EQ(deep.result.info.bitsPerSample * deep.result.info.samplesPerPixel, 64);
  EXPECT_FALSE(isCmykLayout(deep.result.info));

  const Sample planar = load("wizard-planar.tif");
  EXPECT_EQ(planar.result.outcome, TiffOutcome::Ok);
  // The product is 32 here too, as the check does not look at how the planes are stored;
  // planarConfiguration is what tells the caller.
  EXPECT_TRUE(isCmykLayout(planar.result.info));
  EXPECT_EQ(planar.result.info.planarConfiguration, 2);
  // The rows are counted and not compared with those of the interleaved samples.
  EXPECT_EQ(planar.rows.size(), 320u);

  const Sample netscape = load("netscape-gm.tif");
  EXPECT_EQ(netscape.result.outcome, TiffOutcome::Ok);
  EXPECT_TRUE(isCmykLayout(netscape.result.info));
  EXPECT_FALSE(netscape.rows.empty());
}

}  // namespace
}  // namespace tiff
