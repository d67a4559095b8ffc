#include "converter/halftone/parallel_dither.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace halftone {
namespace {

enum class Content {
  kBusy,    // gradients with grain, white patches and full-ink patches
  kFlat,    // every pixel the same mid-tone, no white: slow to fall into step
  kRandom,  // every byte drawn at random
  kSparse,  // mostly white, a dot of ink here and there
};

void fillLine(std::mt19937& random, Content content, int row, CmykLine& line) {
  std::uniform_int_distribution<int> grain(-12, 12);
  const int32_t width = line.width();
  for (int32_t x = 0; x < width; ++x) {
    const auto channel = [&](int base) { return static_cast<uint8_t>(std::clamp(base + grain(random), 0, 255)); };
    const auto any = [&] { return static_cast<uint8_t>(random()); };
    switch (content) {
      case Content::kBusy:
        if ((x / 97 + row / 3) % 7 == 0) {
          line.setCell(x, 0, 0, 0, 0);
        } else if ((x / 131 + row) % 9 == 0) {
          line.setCell(x, 255, 0, 255, channel(0));
        } else {
          line.setCell(x, channel((x * 255) / width), channel(128 + (row * 7) % 120 - 60),
                       channel(255 - (x * 200) / width), channel((x + row) % 90));
        }
        break;
      case Content::kFlat: line.setCell(x, 128, 188, 200, 30); break;
      case Content::kRandom: line.setCell(x, any(), any(), any(), any()); break;
      case Content::kSparse:
        if (random() % 50 == 0) {
          line.setCell(x, channel(100), channel(20), 0, 0);
        } else {
          line.setCell(x, 0, 0, 0, 0);
        }
        break;
    }
  }
}

std::vector<uint8_t> bytesOf(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }

struct Job {
  int32_t width;
  int threads;
  float gamma;
  Content content = Content::kBusy;
  bool shortReads = false;
  int rows = 60;
};

struct Outcome {
  uint64_t corrected;  // pixels settling corrected
  uint32_t wholeFrom;  // the row from which the rest ran whole on one thread
};

// Rows through the threads, lines handed in as far ahead as the queue
// goes, against the Ditherer row by row.
Outcome expectTheDitherersBytes(const Job& run, const ColorTable& table = ColorTable::identity()) {
  const int rows = run.rows;
  const ToneTables tables = buildToneTables(run.gamma, 1.0f, run.width, table);
  std::mt19937 random(static_cast<unsigned>(run.width * 31 + run.threads));
  std::vector<CmykLine> lines;
  std::vector<size_t> delivered;
  const size_t lineBytes = 4 * static_cast<size_t>(run.width);
  for (int row = 0; row < rows; ++row) {
    CmykLine line(run.width);
    fillLine(random, run.content, row, line);
    lines.push_back(line);
    // Every seventh row read short, somewhere inside a cell or at its start.
    delivered.push_back(run.shortReads && row % 7 == 3 ? random() % lineBytes : lineBytes);
  }

  Ditherer serial(tables, run.width);
  CmykLine current(run.width), next(run.width);
  PlaneRows planes((run.width + 7) / 8);
  ParallelDitherer parallel(tables, run.width, run.threads);
  int fed = 0;
  for (int row = 0; row < rows; ++row) {
    // The serial step: the line fed (what a short read leaves out is the current line's), dithered.
    next.copyFrom(lines[static_cast<size_t>(row)]);
    const size_t got = delivered[static_cast<size_t>(row)];
    std::memcpy(next.data() + got, current.data() + got, lineBytes - got);
    serial.diffuseRow(current, next, planes);
    std::swap(current, next);

    while (fed < rows && parallel.hasRoom()) {
      // A line the short read left garbage in: the threads must not look at it.
      CmykLine& line = parallel.lineToFill();
      line.copyFrom(lines[static_cast<size_t>(fed)]);
      const size_t left = delivered[static_cast<size_t>(fed)];
      std::memset(line.data() + left, 0xA5, lineBytes - left);
      parallel.submitLine(left);
      ++fed;
    }
    const PlaneRows& got2 = parallel.oldestRow();
    for (int ink = 0; ink < kInkCount; ++ink)
      EXPECT_EQ(bytesOf(got2.plane(ink)), bytesOf(planes.plane(ink)))
          << "width " << run.width << " threads " << run.threads << " (" << parallel.stretches() << " stretches) gamma "
          << run.gamma << " content " << static_cast<int>(run.content) << " row " << row << " ink " << ink;
    parallel.releaseOldest();
    if (testing::Test::HasFailure()) break;
  }
  return {parallel.correctedPixels(), parallel.wholeFrom()};
}

// Narrow rows run whole on one thread, wider ones in stretches of a thread
// each; every third row the other way. The guessed runs fall into step at
// once at ordinary gammas, later at small ones (where a run also reads
// many cells settling corrects after it, and runs again), with errors held
// at the table's ends below 0.49; a colour table; lines read short (rows
// that wait for the row before to settle).
TEST(ParallelDitherer, GivesTheDitherersBytesRowByRow) {
  // clang-format off
  const Job runs[] = {
      {1, 4, 1.0f},     {2, 4, 1.0f},       {600, 2, 1.0f},     {1300, 8, 1.0f},
      {2600, 2, 1.0f},  {3001, 4, 2.5f},    {7200, 8, 1.0f},    {4100, 3, 1.0f, Content::kSparse},
      {3800, 3, 0.42f, Content::kFlat},     {4000, 5, 0.3f, Content::kRandom},
      {3500, 3, 0.05f}, {2600, 3, -1.0f},   {5100, 4, 1.0f, Content::kBusy, true},
      {3000, 2, 0.5f, Content::kRandom, true},
  };
  // clang-format on
  for (const auto& run : runs) expectTheDitherersBytes(run);
  ColorTable table = ColorTable::identity();
  for (int ink = 0; ink < kInkCount; ++ink)
    for (int input = 0; input < 256; ++input)
      table.setLevel(ink, input, static_cast<int16_t>((input * 7 + ink * 40) % 256));
  expectTheDitherersBytes({2700, 4, 1.0f}, table);
}

// Near gamma 0.4 the errors hardly shrink from pixel to pixel and the
// runs take long to fall into step: corrections run on through whole
// stretches into the ones after, and the bytes still hold.
TEST(ParallelDitherer, CorrectionsRunThroughWholeStretches) {
  const Outcome outcome = expectTheDitherersBytes({5100, 4, 0.4f, Content::kFlat});
  EXPECT_GT(outcome.corrected, 60u * 5100 / 8);
  EXPECT_EQ(outcome.wholeFrom, UINT32_MAX);  // not a whole block of rows yet
}

// A job whose settling corrects much goes on whole on one thread after the
// first block of rows, from wherever the lines handed in then stand: the
// bytes hold across the change (the Ditherer takes on the true line and
// values), also with lines read short and with settling on a thread of its
// own; a job that corrects little stays on its stretches.
TEST(ParallelDitherer, ManyCorrectionsGoOnWholeOnOneThread) {
  const int rows = static_cast<int>(3 * ParallelDitherer::kCheckedRows);
  for (const Job& run :
       {Job{5100, 4, 0.4f, Content::kFlat, false, rows}, Job{3500, 3, 0.05f, Content::kBusy, true, rows},
        Job{2600, 2, 0.1f, Content::kRandom, false, rows}, Job{5100, 6, 0.4f, Content::kFlat, true, rows}}) {
    const Outcome outcome = expectTheDitherersBytes(run);
    EXPECT_GE(outcome.wholeFrom, ParallelDitherer::kCheckedRows) << "gamma " << run.gamma;
    EXPECT_LT(outcome.wholeFrom, ParallelDitherer::kCheckedRows + ParallelDitherer::kDepth) << "gamma " << run.gamma;
  }
  EXPECT_EQ(expectTheDitherersBytes({7200, 5, 1.0f, Content::kBusy, true, rows}).wholeFrom, UINT32_MAX);
}

// The row is cut into as many stretches as the threads and its width allow.
TEST(ParallelDitherer, StretchesFromTheWidth) {
  EXPECT_EQ(ParallelDitherer::stretchesFor(2 * ParallelDitherer::kLeastStretch, 8), 1);
  EXPECT_EQ(ParallelDitherer::stretchesFor(2 * ParallelDitherer::kLeastStretch + 1, 8), 2);
  EXPECT_EQ(ParallelDitherer::stretchesFor(7200, 8), 5);
  EXPECT_EQ(ParallelDitherer::stretchesFor(7200, 3), 3);
  EXPECT_EQ(ParallelDitherer::stretchesFor(16382, 64), 13);
}

}  // namespace
}  // namespace halftone
