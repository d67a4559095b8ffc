// A whole small job from lines to printer bytes: tables, layout, header,
// dithered rows and trailer, in the order the job loop calls them.
#include <gtest/gtest.h>

#include "converter/halftone/dither.h"
#include "converter/halftone/scaling.h"
#include "converter/halftone/tone_tables.h"
#include "converter/printer/hp_framing.h"
#include "converter/printer/novajet_framing.h"
#include "converter/printer/raster_row.h"

namespace printer {
namespace {

using namespace std::string_literals;

// Three output rows of a 12-dot line of full cyan and nothing else.
std::vector<std::string> runJob(int16_t printerModel, int16_t quality) {
  const int32_t width = 12;
  const int32_t length = 3;
  const halftone::OutputSize size = halftone::outputSize(width, length, 1.0f);
  const halftone::ToneTables tables = halftone::buildToneTables(1.0f, 1.0f, size.outputWidth, halftone::ColorTable::identity());
  const halftone::AcrossLayout layout = halftone::layoutAcross(size.planeRowBytes, 300, false);

  MemorySink sink;
  OutputChannel channel(sink);
  if (printerModel == kHpDesignJet650C) beginHpJob(channel, layout.rasterWidth, size.outputLength, 300);
  if (printerModel == kEncadNovaJet) beginNovaJetJob(channel, layout.rasterWidth, size.outputLength, 300);

  halftone::Ditherer ditherer(tables, size.outputWidth);
  halftone::CmykLine current(size.outputWidth), next(size.outputWidth);
  halftone::PlaneRows planes(size.planeRowBytes);
  RasterRowWriter rows(printerModel, quality, layout.acrossCount, layout.gapBytes, size.planeRowBytes);
  int32_t lineCounter = 0;
  do {
    lineCounter += quality;
    for (int32_t x = 0; x < width; ++x) next.setCell(x, 255, 0, 0, 0);
    ditherer.ditherRow(current, next, planes);
    rows.sendRasterRow(planes, channel);
  } while (lineCounter < size.outputLength);

  if (printerModel == kHpDesignJet650C) endHpJob(channel);
  if (printerModel == kEncadNovaJet) endNovaJetJob(channel);
  return sink.writes();
}

TEST(JobBytes, HpJobOfThreeRows) {
  const std::vector<std::string> writes = runJob(kHpDesignJet650C, 1);
  ASSERT_EQ(writes.size(), 23u + 3u + 1u);
  EXPECT_EQ(writes[18], "\x1B*r16S\x1B*r3T\x1B*b0M\x1B*t300R\x1B*r1A");
  // The first row is the blank start line; then pixels 1 to 7 of the cut
  // plane (pixel 0 is never visited, pixels 8 to 11 are cut).
  EXPECT_EQ(writes[23], "\x1B*b0V\x1B*b0V\x1B*b0V\x1B*b0W");
  EXPECT_EQ(writes[24], "\x1B*b1V\x7F\x1B*b0V\x1B*b0V\x1B*b0W");
  EXPECT_EQ(writes[25], "\x1B*b1V\x7F\x1B*b0V\x1B*b0V\x1B*b0W");
  EXPECT_EQ(writes[26], "\x1B*rC\x1B%0BPG;");
}

TEST(JobBytes, NovaJetJobAtQualityTwo) {
  const std::vector<std::string> writes = runJob(kEncadNovaJet, 2);
  const std::string blank = "\x1B*b0V\x1B*b0V\x1B*b0V\x1B*b0W";
  const std::string cyan = "\x1B*b0V\x1B*b1V\x7F\x1B*b0V\x1B*b0W";
  const std::vector<std::string> expected = {
      "\x1B*t5698r25p4V\x1B*t5698r5p0V\x1B*t5698r21p1V\x1B*t5698r12p5V\x1B*t5698r13p1V",
      "\x1B*r16S\x1B*r3T\x1B*b0M\x1B*t300R\x1B*r0A",
      blank + blank,
      cyan + cyan,
      "\x1B*rC\x1B" "E",
  };
  EXPECT_EQ(writes, expected);
}

TEST(JobBytes, UnknownPrinterSendsNothing) { EXPECT_TRUE(runJob(3, 1).empty()); }

}  // namespace
}  // namespace printer
