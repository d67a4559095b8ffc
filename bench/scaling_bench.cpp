/*
 * Times the scaling of CMYK lines at two levels: the line scaler alone, and the whole feed that
 * chooses source rows, reads, scales and repeats them. Both draw on the same few generated lines
 * in memory, so the speed of storage plays no part. Both count output dots rather than source
 * dots, which keeps the factors comparable although the output width changes with them.
 */
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/photo_lines.h"
#include "converter/halftone/scaling.h"
#include "converter/halftone/source_line_feed.h"

namespace {

constexpr int32_t kSourceWidth = 7200;
constexpr int kLines = 16;

// Rows from memory, as fast as a copy.
class RowsInMemory final : public halftone::LineSource {
 public:
  // Only a reference is kept, so the vector must outlive this source.
  explicit RowsInMemory(const std::vector<halftone::CmykLine>& lines) : lines_(lines) {}
  size_t readRow(int32_t row, uint8_t* into, size_t bytes) override {
    std::memcpy(into, lines_[static_cast<size_t>(row) % lines_.size()].data(), bytes);
    return bytes;
  }

 private:
  const std::vector<halftone::CmykLine>& lines_;
};

// One source line scaled along the line (range(0): the factor x 100), ns
// per output dot.
void BM_ScaleLine(benchmark::State& state) {
  const float factor = static_cast<float>(state.range(0)) / 100.0f;
  const auto lines = bench::photoLines(kSourceWidth, kLines);
  // At range(0) = 200 the output is 14400 dots wide, at 50 it is 3600.
  const auto outputWidth = static_cast<int32_t>(static_cast<float>(kSourceWidth) * factor);
  const halftone::LineScaler scaler(kSourceWidth, outputWidth, factor);
  halftone::CmykLine scaled(outputWidth);
  size_t row = 0;
  for (auto _ : state) {
    scaler.scaleSourceLine(lines[row++ % kLines], scaled);
    benchmark::DoNotOptimize(scaled.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * outputWidth);
  state.counters["ns_per_dot"] = benchmark::Counter(static_cast<double>(state.iterations()) * outputWidth * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScaleLine)->Arg(200)->Arg(100)->Arg(50);

// The job's feed of lines, row schedule, reads, scaling and repeated rows
// (range(0): the factor x 100, range(1): 1 to read ahead on a thread), ns
// per output dot.
void BM_FeedLines(benchmark::State& state) {
  const float factor = static_cast<float>(state.range(0)) / 100.0f;
  const auto lines = bench::photoLines(kSourceWidth, kLines);
  RowsInMemory source(lines);
  const auto outputWidth = static_cast<int32_t>(static_cast<float>(kSourceWidth) * factor);
  const halftone::FeedShape shape{kSourceWidth, outputWidth, factor, 1, INT32_MAX / 2};
  // Declared after the lines and the source, the feed is destroyed before them, so both still
  // exist while it shuts down. An empty StartThread means no reading ahead.
  halftone::SourceLineFeed feed(
      source, shape, state.range(1) != 0 ? halftone::StartThread(halftone::plainThread) : halftone::StartThread());
  halftone::CmykLine line(outputWidth);
  for (auto _ : state) benchmark::DoNotOptimize(feed.feedLine(line));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * outputWidth);
  state.counters["ns_per_dot"] = benchmark::Counter(static_cast<double>(state.iterations()) * outputWidth * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FeedLines)->Args({200, 0})->Args({100, 0})->Args({50, 0})->Args({200, 1})->Args({100, 1});

}  // namespace
