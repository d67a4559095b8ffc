// A whole small job from lines to printer bytes: header, dithered rows and
// trailer, one write per item, as the raster job sends them.
#include <gtest/gtest.h>

#include "converter/halftone/color_table.h"
#include "converter/halftone/tone_tables.h"
#include "converter/printer/raster_job.h"

namespace printer {
namespace {

using namespace std::string_literals;

// Source rows of full cyan and nothing else.
class FullCyan final : public halftone::LineSource {
 public:
  size_t readRow(int32_t, uint8_t* into, size_t bytes) override {
    for (size_t i = 0; i < bytes; ++i) into[i] = i % 4 == 0 ? 255 : 0;
    return bytes;
  }
};

// Three output rows of a 12-dot line of full cyan, as the job sends them;
// on the calling thread alone, or with the rows read and dithered ahead.
std::vector<std::string> runJob(helpers::PrinterModel printerModel, int16_t quality, int threads = 1) {
  const RasterJobPlan plan = planRasterJob(printerModel, 300, quality, false, 12, 3, 1.0f);
  const halftone::ToneTables tables =
      halftone::buildToneTables(1.0f, 1.0f, plan.size.outputWidth, halftone::ColorTable::identity());
  MemorySink sink;
  OutputChannel channel(sink);
  FullCyan source;
  RasterJob job(plan, tables, source, channel, JobThreads{threads});
  job.sendHeader();
  while (job.sendNextRow()) {
  }
  job.sendTrailer();
  return sink.writes();
}

TEST(JobBytes, HpJobOfThreeRows) {
  const std::vector<std::string> writes = runJob(helpers::kHpDesignJet650C, 1);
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
  const std::vector<std::string> writes = runJob(helpers::kEncadNovaJet, 2);
  const std::string blank = "\x1B*b0V\x1B*b0V\x1B*b0V\x1B*b0W";
  const std::string cyan = "\x1B*b0V\x1B*b1V\x7F\x1B*b0V\x1B*b0W";
  // clang-format off
  const std::vector<std::string> expected = {
      "\x1B*t5698r25p4V\x1B*t5698r5p0V\x1B*t5698r21p1V\x1B*t5698r12p5V\x1B*t5698r13p1V",
      "\x1B*r16S\x1B*r3T\x1B*b0M\x1B*t300R\x1B*r0A",
      blank + blank,
      cyan + cyan,
      "\x1B*rC\x1B" "E",
  };
  // clang-format on
  EXPECT_EQ(writes, expected);
}

TEST(JobBytes, UnknownPrinterSendsNothing) { EXPECT_TRUE(runJob(static_cast<helpers::PrinterModel>(3), 1).empty()); }

}  // namespace
}  // namespace printer
