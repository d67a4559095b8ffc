#include <benchmark/benchmark.h>

#include "bench/photo_lines.h"
#include "converter/halftone/dither.h"
#include "converter/halftone/tone_tables.h"

namespace {

constexpr int32_t kWidth = 7200;  // 24 inches at 300 dots per inch
constexpr int kLines = 64;

// One job-loop step per iteration: the next line filled, then diffused.
void BM_DitherRow(benchmark::State& state) {
  const float gamma = static_cast<float>(state.range(0)) / 10.0f;
  const auto lines = bench::photoLines(kWidth, kLines);
  const halftone::ToneTables tables = halftone::buildToneTables(gamma, 1.0f, kWidth, halftone::ColorTable::identity());
  halftone::Ditherer ditherer(tables, kWidth);
  halftone::CmykLine current(kWidth), next(kWidth);
  halftone::PlaneRows planes((kWidth + 7) / 8);
  size_t row = 0;
  for (auto _ : state) {
    next.copyFrom(lines[row++ % kLines]);
    ditherer.ditherRow(current, next, planes);
    benchmark::DoNotOptimize(planes.plane(0).data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * 4);
}
BENCHMARK(BM_DitherRow)->Arg(10)->Arg(5)->Arg(30);

// A blank page: every cell white.
void BM_DitherRowWhite(benchmark::State& state) {
  const halftone::ToneTables tables = halftone::buildToneTables(1.0f, 1.0f, kWidth, halftone::ColorTable::identity());
  halftone::Ditherer ditherer(tables, kWidth);
  halftone::CmykLine current(kWidth), next(kWidth);
  halftone::PlaneRows planes((kWidth + 7) / 8);
  for (auto _ : state) {
    ditherer.ditherRow(current, next, planes);
    benchmark::DoNotOptimize(planes.plane(0).data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth);
}
BENCHMARK(BM_DitherRowWhite);

}  // namespace
