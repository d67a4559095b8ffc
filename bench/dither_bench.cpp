#include <benchmark/benchmark.h>

#include "bench/photo_lines.h"
#include "converter/halftone/dither.h"
#include "converter/halftone/parallel_dither.h"
#include "converter/halftone/tone_tables.h"

namespace {

constexpr int32_t kWidth = 7200;  // 24 inches at 300 dots per inch
constexpr int kLines = 64;

void perDot(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth);
  state.counters["ns_per_dot"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The serial job's step, as the raster job runs it: the next line filled,
// all four inks diffused, the two lines swapped (range(0): gamma x 10).
void BM_DiffuseRow(benchmark::State& state) {
  const float gamma = static_cast<float>(state.range(0)) / 10.0f;
  const auto lines = bench::photoLines(kWidth, kLines);
  const halftone::ToneTables tables = halftone::buildToneTables(gamma, 1.0f, kWidth, halftone::ColorTable::identity());
  halftone::Ditherer ditherer(tables, kWidth);
  halftone::CmykLine current(kWidth), next(kWidth);
  halftone::PlaneRows planes((kWidth + 7) / 8);
  size_t row = 0;
  for (auto _ : state) {
    next.copyFrom(lines[row++ % kLines]);
    ditherer.diffuseRow(current, next, planes);
    std::swap(current, next);
    benchmark::DoNotOptimize(planes.plane(0).data());
  }
  perDot(state);
}
BENCHMARK(BM_DiffuseRow)->Arg(10)->Arg(5)->Arg(30);

// The threaded job's dithering, as the raster job drives it: lines handed
// in as far ahead as the queue goes, the rows taken back in turn (range(0):
// threads, range(1): gamma x 10). Wall time per row; "corrected" is the
// share of pixels that a guessed run got wrong and had to be done again.
void BM_ParallelRows(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const float gamma = static_cast<float>(state.range(1)) / 10.0f;
  const auto lines = bench::photoLines(kWidth, kLines);
  const halftone::ToneTables tables = halftone::buildToneTables(gamma, 1.0f, kWidth, halftone::ColorTable::identity());
  halftone::ParallelDitherer dither(tables, kWidth, threads);
  size_t row = 0;
  for (auto _ : state) {
    while (dither.hasRoom()) {
      dither.lineToFill().copyFrom(lines[row++ % kLines]);
      dither.submitLine(SIZE_MAX);
    }
    benchmark::DoNotOptimize(dither.oldestRow().plane(0).data());
    dither.releaseOldest();
  }
  while (dither.inFlight() > 0) {
    dither.oldestRow();
    dither.releaseOldest();
  }
  perDot(state);
  state.counters["threads"] = dither.threads();
  state.counters["corrected"] = static_cast<double>(dither.correctedPixels()) / static_cast<double>(row * kWidth);
}
BENCHMARK(BM_ParallelRows)->Args({2, 10})->Args({4, 10})->Args({8, 10})->Args({4, 5})->Args({4, 30})->UseRealTime();

// A blank page: every cell white.
void BM_DiffuseRowWhite(benchmark::State& state) {
  const halftone::ToneTables tables = halftone::buildToneTables(1.0f, 1.0f, kWidth, halftone::ColorTable::identity());
  halftone::Ditherer ditherer(tables, kWidth);
  halftone::CmykLine current(kWidth), next(kWidth);
  halftone::PlaneRows planes((kWidth + 7) / 8);
  for (auto _ : state) {
    ditherer.diffuseRow(current, next, planes);
    std::swap(current, next);
    benchmark::DoNotOptimize(planes.plane(0).data());
  }
  perDot(state);
}
BENCHMARK(BM_DiffuseRowWhite);

}  // namespace
