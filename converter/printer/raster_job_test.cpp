#include "converter/printer/raster_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "converter/halftone/color_table.h"
#include "converter/halftone/tone_tables.h"

namespace printer {
namespace {

// Busy source rows: gradients, a white band, full inks; some rows read
// short. Throws from row `failAt` on. Counts the reads made after
// `closed` is set.
class BusyRows final : public halftone::LineSource {
 public:
  explicit BusyRows(int32_t width) : width_(width) {}
  size_t readRow(int32_t row, uint8_t* into, size_t bytes) override {
    if (closed) ++readsAfterClose;
    if (row >= failAt) throw std::runtime_error("the source failed at row " + std::to_string(row));
    for (int32_t x = 0; x < width_; ++x) {
      uint8_t* cell = into + 4 * x;
      if ((x / 50 + row / 4) % 6 == 0) {
        cell[0] = cell[1] = cell[2] = cell[3] = 0;
        continue;
      }
      cell[0] = static_cast<uint8_t>(x * 255 / width_);
      cell[1] = static_cast<uint8_t>((row * 13 + x / 3) % 256);
      cell[2] = static_cast<uint8_t>(255 - x * 200 / width_);
      cell[3] = static_cast<uint8_t>((x + row) % 90);
    }
    return row % 7 == 5 ? bytes / 3 + 2 : bytes;
  }

  int32_t failAt = INT32_MAX;
  std::atomic<bool> closed{false};
  std::atomic<int> readsAfterClose{0};

 private:
  int32_t width_;
};

struct Sent {
  std::vector<std::string> writes;
  std::vector<int32_t> lineCounters;
  std::vector<float> positions;
  bool operator==(const Sent&) const = default;
};

Sent runJob(const RasterJobPlan& plan, int threads, float gamma = 1.0f) {
  const halftone::ToneTables tables =
      halftone::buildToneTables(gamma, 1.0f, plan.size.outputWidth, halftone::ColorTable::identity());
  MemorySink sink;
  OutputChannel channel(sink);
  BusyRows source(plan.sourceWidth);
  RasterJob job(plan, tables, source, channel, JobThreads{threads});
  Sent sent;
  job.sendHeader();
  while (job.sendNextRow()) {
    sent.lineCounters.push_back(job.lineCounter());
    sent.positions.push_back(job.sourcePosition());
  }
  job.sendTrailer();
  sent.writes = sink.writes();
  return sent;
}

// The same job, write for write, and the same counters after every row,
// however many threads it has: both families, quality, scaling up and
// down, the side-by-side layout, short reads, errors held at the table's
// ends; rows wide enough for stretches on several threads.
TEST(RasterJob, EveryThreadCountSendsTheSameWrites) {
  struct Case {
    helpers::PrinterModel model;
    int16_t quality;
    bool duplex;
    int32_t width, length;
    float scale, gamma;
  };
  // clang-format off
  const Case cases[] = {
      {helpers::kHpDesignJet650C, 1, false, 2600, 24, 1.0f, 1.0f},
      {helpers::kEncadNovaJet, 3, false, 3900, 24, 1.0f, 1.0f},
      {helpers::kHpDesignJet650C, 2, false, 1400, 12, 2.0f, 1.0f},  // enlarged: rows read once, taken twice
      {helpers::kEncadNovaJet, 1, true, 6000, 30, 0.5f, 0.3f},      // reduced, side by side
      {helpers::kHpDesignJet650C, 1, false, 2600, 20, 1.0f, 0.05f}, // errors held at the table's ends
      {helpers::kEncadNovaJet, 1, false, 1500, 20, 1.0f, 1.0f},     // too narrow for stretches: whole rows
      {helpers::kEncadNovaJet, 1, false, 40, 9, 1.0f, 1.0f},
  };
  // clang-format on
  for (const auto& c : cases) {
    const RasterJobPlan plan = planRasterJob(c.model, 300, c.quality, c.duplex, c.width, c.length, c.scale);
    const Sent serial = runJob(plan, 1, c.gamma);
    ASSERT_GT(serial.writes.size(), static_cast<size_t>(plan.size.outputLength / c.quality));
    for (const int threads : {2, 3, 4, 8})
      EXPECT_TRUE(runJob(plan, threads, c.gamma) == serial) << c.width << " wide, " << threads << " threads";
  }
}

// A source that fails on a reading thread fails the job on the calling
// thread, with the source's own error, after the rows before it; no
// thread is left running, and the job can be dropped.
TEST(RasterJob, AFailingSourceEndsTheJobOnTheCallingThread) {
  const RasterJobPlan plan = planRasterJob(helpers::kHpDesignJet650C, 300, 1, false, 1500, 40, 1.0f);
  const halftone::ToneTables tables =
      halftone::buildToneTables(1.0f, 1.0f, plan.size.outputWidth, halftone::ColorTable::identity());
  for (const int threads : {1, 2, 4}) {
    MemorySink sink;
    OutputChannel channel(sink);
    BusyRows source(plan.sourceWidth);
    source.failAt = 17;
    RasterJob job(plan, tables, source, channel, JobThreads{threads});
    job.sendHeader();
    int rows = 0;
    try {
      while (job.sendNextRow()) ++rows;
      ADD_FAILURE() << "no failure with " << threads << " threads";
    } catch (const std::runtime_error& failure) {
      EXPECT_STREQ(failure.what(), "the source failed at row 17");
    }
    // Row 17 is fed with row 16 dithered: rows 0 to 16 go out.
    EXPECT_EQ(rows, 17) << threads << " threads";
  }
}

// Stopped between rows (Escape, a signal), the job reads no more of its
// source and its threads end with it.
TEST(RasterJob, StopReadingEndsTheThreadsBetweenRows) {
  const RasterJobPlan plan = planRasterJob(helpers::kEncadNovaJet, 300, 1, false, 2600, 400, 1.0f);
  const halftone::ToneTables tables =
      halftone::buildToneTables(1.0f, 1.0f, plan.size.outputWidth, halftone::ColorTable::identity());
  for (const int threads : {1, 2, 5}) {
    MemorySink sink;
    OutputChannel channel(sink);
    BusyRows source(plan.sourceWidth);
    {
      RasterJob job(plan, tables, source, channel, JobThreads{threads});
      job.sendHeader();
      for (int row = 0; row < 5; ++row) ASSERT_TRUE(job.sendNextRow());
      job.sendTrailer();
      job.stopReading();
      source.closed = true;
      // 2 stretches fit; of 4 dithering threads, settling takes a third.
      EXPECT_EQ(job.ditheringThreads(), threads == 1 ? 0 : threads == 2 ? 1 : 3);
    }
    EXPECT_EQ(source.readsAfterClose, 0) << threads << " threads";
  }
}

}  // namespace
}  // namespace printer
