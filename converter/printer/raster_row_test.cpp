/*
 * Checks the row writer's output byte for byte against hand-built strings: plane order, cutting,
 * trimming, tiling and repetition. Rows are either read straight from the writer or sent through a
 * channel into a memory sink, which also shows how they were split into writes. In the expected
 * strings each plane is one byte shorter than the plane set up, because the writer drops the last
 * byte before it trims zeros.
 */
#include "converter/printer/raster_row.h"

#include <gtest/gtest.h>

namespace printer {
namespace {

using halftone::kBlack;
using halftone::kCyan;
using halftone::kMagenta;
using halftone::kYellow;
using halftone::PlaneRows;

std::string bytes(std::initializer_list<int> values) {
  // Appended one by one so that zero bytes count; a string literal turned into a std::string would
  // end at the first zero.
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

std::string zeros(size_t n) { return std::string(n, '\0'); }

PlaneRows planesOf(size_t bytesPerPlane, std::initializer_list<std::pair<int, std::vector<uint8_t>>> set) {
  PlaneRows planes(static_cast<int32_t>(bytesPerPlane));
  // Inks not listed stay blank. The copy does not check lengths, so content must fit in
  // bytesPerPlane.
  for (const auto& [ink, content] : set) std::copy(content.begin(), content.end(), planes.plane(ink).begin());
  return planes;
}

std::string rowText(RasterRowWriter& writer, const PlaneRows& planes) {
  const auto row = writer.rasterRow(planes);
  // Copied out because the writer's span is valid only until its next row.
  return std::string(reinterpret_cast<const char*>(row.data()), row.size());
}

TEST(TrimTrailingZeros, DropsOnlyTheTrailingZeroBytes) {
  const std::vector<std::pair<std::vector<uint8_t>, size_t>> cases = {
      {{}, 0}, {{0, 0}, 0}, {{1, 0}, 1}, {{0, 0x20}, 2}, {{0x20, 0, 0}, 1}, {{0, 5, 0, 6, 0}, 4},
  };
  for (const auto& [in, length] : cases) EXPECT_EQ(trimTrailingZeros(in).size(), length);
}

TEST(RasterRow, HpSendsCyanMagentaYellowBlackEndingWithW) {
  RasterRowWriter writer(helpers::kHpDesignJet650C, 1, 1, 0, 3);
  // Three bytes are cut to two, so cyan loses its 0xFF and yellow, with its only dots in the third
  // byte, becomes a zero count.
  const PlaneRows planes = planesOf(3, {{kCyan, {0x40, 0x01, 0xFF}},
                                        {kMagenta, {0x00, 0x20, 0x00}},
                                        {kYellow, {0x00, 0x00, 0x80}},  // only in the last byte
                                        {kBlack, {0x11, 0x00, 0x00}}});
  EXPECT_EQ(rowText(writer, planes), "\x1B*b2V" + bytes({0x40, 0x01}) + "\x1B*b2V" + bytes({0x00, 0x20}) + "\x1B*b0V" +
                                         "\x1B*b1W" + bytes({0x11}));
}

TEST(RasterRow, NovaJetSendsBlackFirstAndEndsWithWAfterYellow) {
  RasterRowWriter writer(helpers::kEncadNovaJet, 1, 1, 0, 3);
  // Blank black still sends its command, since the printer gets four planes for each row; magenta
  // keeps its leading zero, which places the dot byte.
  const PlaneRows planes = planesOf(3, {{kCyan, {0x40, 0x00, 0x00}},
                                        {kMagenta, {0x00, 0x20, 0x00}},
                                        {kYellow, {0x01, 0x00, 0x00}},
                                        {kBlack, {0x00, 0x00, 0x00}}});
  EXPECT_EQ(rowText(writer, planes),
            "\x1B*b0V"
            "\x1B*b1V" +
                bytes({0x40}) + "\x1B*b2V" + bytes({0x00, 0x20}) + "\x1B*b1W" + bytes({0x01}));
}

TEST(RasterRow, BlankAndOneBytePlanesAreSentAsZeroCounts) {
  RasterRowWriter blank(helpers::kHpDesignJet650C, 1, 1, 0, 5);
  EXPECT_EQ(rowText(blank, PlaneRows(5)), "\x1B*b0V\x1B*b0V\x1B*b0V\x1B*b0W");
  // One byte per plane (a line of 8 dots or fewer) is cut to nothing.
  RasterRowWriter narrow(helpers::kHpDesignJet650C, 1, 3, 2, 1);
  // Three copies with a gap of 2 add nothing here: an empty cut gives count 0 before gaps are
  // counted.
  const PlaneRows full = planesOf(1, {{kCyan, {0xFF}}, {kMagenta, {0xFF}}, {kYellow, {0xFF}}, {kBlack, {0xFF}}});
  EXPECT_EQ(rowText(narrow, full), "\x1B*b0V\x1B*b0V\x1B*b0V\x1B*b0W");
}

TEST(RasterRow, CopiesSideBySideWithAGapBeforeEach) {
  // acrossCount 2, gap 3: gap, dot byte, B - 2 zeros, gap, dot byte.
  RasterRowWriter writer(helpers::kHpDesignJet650C, 1, 2, 3, 4);
  const PlaneRows planes = planesOf(4, {{kCyan, {0x20, 0x00, 0x00, 0x00}}, {kBlack, {0x00, 0x00, 0x08, 0x01}}});
  // The count is one full copy with its gap, then a gap and the trimmed cut: (3 + 3) + 3 + 1 = 10
  // for cyan and 6 + 3 + 3 = 12 for black, whose final 0x01 is cut.
  const std::string cyan = zeros(3) + bytes({0x20}) + zeros(2) + zeros(3) + bytes({0x20});
  const std::string black = zeros(3) + bytes({0x00, 0x00, 0x08}) + zeros(3) + bytes({0x00, 0x00, 0x08});
  EXPECT_EQ(rowText(writer, planes), "\x1B*b10V" + cyan + "\x1B*b0V\x1B*b0V\x1B*b12W" + black);
}

TEST(RasterRow, NoCopyFitsMeansEveryPlaneIsSentEmpty) {
  // With acrossCount 0 the count stays 0 however full the planes are, but the buffer still has
  // room for the four commands.
  RasterRowWriter writer(helpers::kEncadNovaJet, 1, 0, 1335, 1375);
  PlaneRows planes(1375);
  for (int ink = 0; ink < 4; ++ink) std::fill(planes.plane(ink).begin(), planes.plane(ink).end(), uint8_t{0xFF});
  EXPECT_EQ(rowText(writer, planes), "\x1B*b0V\x1B*b0V\x1B*b0V\x1B*b0W");
}

TEST(RasterRow, QualityRepeatsTheRowInOneWrite) {
  const PlaneRows planes = planesOf(2, {{kMagenta, {0x7F, 0x00}}});
  const std::string row = "\x1B*b0V\x1B*b1V" + bytes({0x7F}) + "\x1B*b0V\x1B*b0W";
  for (int16_t quality : {int16_t{-1}, int16_t{0}, int16_t{1}, int16_t{3}}) {
    MemorySink sink;
    OutputChannel channel(sink);
    RasterRowWriter writer(helpers::kHpDesignJet650C, quality, 1, 0, 2);
    writer.sendRasterRow(planes, channel);
    const size_t times = quality > 1 ? static_cast<size_t>(quality) : 1;
    std::string expected;
    for (size_t i = 0; i < times; ++i) expected += row;
    // Comparing the whole list also proves that there was exactly one write; -1 and 0 behave as 1.
    EXPECT_EQ(sink.writes(), std::vector<std::string>{expected}) << quality;
  }
}

TEST(RasterRow, AHugeQualityKeepsItsBufferBoundedAndSendsEveryRepetition) {
  // 2000 bytes per plane: a quality of 32767 would need 262 MB in one write.
  std::vector<uint8_t> wide(2001, 0);
  // The 1999 zeros left after this byte also take the trim through its eight-byte steps.
  wide[0] = 0x40;
  const PlaneRows planes = planesOf(2001, {{kCyan, wide}});
  MemorySink sink;
  OutputChannel channel(sink);
  // The buffer is sized for full planes: 4 * (15 + 2000) = 8060 bytes a row, so 520 repetitions
  // fit in 4 MB. The 32767 rows go out as 63 writes of 520 and a last one of 7.
  RasterRowWriter writer(helpers::kHpDesignJet650C, 32767, 1, 0, 2001);
  writer.sendRasterRow(planes, channel);
  const std::string row = "\x1B*b1V" + bytes({0x40}) + "\x1B*b0V\x1B*b0V\x1B*b0W";
  size_t total = 0;
  for (const auto& write : sink.writes()) {
    EXPECT_LE(write.size(), size_t{4} * 1024 * 1024);
    // A write may hold fewer repetitions but must not split a row.
    EXPECT_EQ(write.size() % row.size(), 0u);
    EXPECT_EQ(write.substr(0, row.size()), row);
    total += write.size();
  }
  EXPECT_EQ(total, row.size() * 32767);
}

TEST(RasterRow, OtherPrinterFamiliesWriteNothing) {
  for (int16_t family : {int16_t{0}, int16_t{3}, int16_t{-1}}) {
    MemorySink sink;
    OutputChannel channel(sink);
    // These values match no family row, so the writer allocates no buffer and returns before it
    // reaches the channel.
    RasterRowWriter writer(static_cast<helpers::PrinterModel>(family), 2, 1, 0, 2);
    writer.sendRasterRow(planesOf(2, {{kCyan, {0x7F, 0x00}}}), channel);
    EXPECT_TRUE(sink.writes().empty()) << family;
  }
}

}  // namespace
}  // namespace printer
