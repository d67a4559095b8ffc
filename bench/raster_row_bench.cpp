/*
 * Measures how fast dithered dot planes are turned into a printer's bytes by the raster row
 * writer. The rows are dithered once before the timed loop, and the channel ends in a sink that
 * only counts, so neither the diffusion nor any file output enters the time.
 */
#include <benchmark/benchmark.h>

#include "bench/photo_lines.h"
#include "converter/halftone/scaling.h"
#include "converter/printer/raster_row.h"

namespace {

constexpr int32_t kWidth = 7200;
constexpr int kLines = 64;

// Counts the bytes and keeps nothing.
class NullSink final : public printer::ByteSink {
 public:
  bool write(const uint8_t* data, size_t n) override {
    // Marks the data as used, so that the optimiser cannot drop the work that produced it.
    benchmark::DoNotOptimize(data);
    bytes += n;
    return true;
  }
  uint64_t bytes = 0;
};

// Arguments: printer model, quality, resolution with the side-by-side layout (0: none).
void BM_SendRasterRow(benchmark::State& state) {
  const auto printerModel = static_cast<helpers::PrinterModel>(state.range(0));
  const auto quality = static_cast<int16_t>(state.range(1));
  const auto duplexResolution = static_cast<int16_t>(state.range(2));
  const auto rows = bench::ditheredRows(kWidth, kLines);
  const auto planeRowBytes = static_cast<int16_t>((kWidth + 7) / 8);
  const halftone::AcrossLayout layout = halftone::layoutAcross(
      planeRowBytes, duplexResolution > 0 ? duplexResolution : int16_t{300}, duplexResolution > 0);
  printer::RasterRowWriter writer(printerModel, quality, layout.acrossCount, layout.gapBytes, planeRowBytes);
  NullSink sink;
  printer::OutputChannel channel(sink);
  size_t row = 0;
  for (auto _ : state) writer.sendRasterRow(rows[row++ % rows.size()], channel);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth);
  state.SetBytesProcessed(static_cast<int64_t>(sink.bytes));
  state.counters["across"] = layout.acrossCount;
  // An inverted rate is seconds divided by the value: 1000 rows in 0.0072 s give a value of 1000 x
  // 7200 x 1e-9 = 0.0072, hence 1 ns per dot.
  state.counters["ns_per_dot"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SendRasterRow)->Args({1, 1, 0})->Args({2, 1, 0})->Args({1, 3, 0})->Args({1, 1, 600});

}  // namespace
