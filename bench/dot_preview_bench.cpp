// The dot preview's cost per raster row, beside the row writer's and the
// error diffusion's (raster_row_bench, dither_bench) on the same photo-like
// lines: 7200 dots a row, the sheet 7200 x 10800 (blocks of 8 dots).
#include <benchmark/benchmark.h>

#include "bench/photo_lines.h"
#include "converter/printer/dot_preview.h"

namespace {

constexpr int32_t kWidth = 7200;
constexpr int kLines = 64;

// Drops the picture rows it is handed, so the timing holds the preview's work without the cost of
// storing a picture. It answers true for every row, so no run meets a failed write.
class NullPicture final : public printer::PictureRows {
 public:
  bool writeRow(std::span<const uint8_t> rgb) override {
    benchmark::DoNotOptimize(rgb.data());
    return true;
  }
};

// Arguments: printer model, sheet rows.
void BM_DotPreviewRow(benchmark::State& state) {
  const auto rows = bench::ditheredRows(kWidth, kLines);
  NullPicture picture;
  const auto sheetRows = static_cast<int32_t>(state.range(1));
  auto preview = std::make_unique<printer::DotPreview>(static_cast<helpers::PrinterModel>(state.range(0)), kWidth,
                                                       sheetRows, picture);
  int32_t sent = 0;
  size_t row = 0;
  for (auto _ : state) {
    const auto& planes = rows[row++ % rows.size()];
    preview->rowSent({planes.plane(0), planes.plane(1), planes.plane(2), planes.plane(3)}, 1);
    if (++sent == sheetRows) {
      state.PauseTiming();
      preview = std::make_unique<printer::DotPreview>(static_cast<helpers::PrinterModel>(state.range(0)), kWidth,
                                                      sheetRows, picture);
      sent = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth);
  state.counters["block"] = preview->size().blockDots;
}
BENCHMARK(BM_DotPreviewRow)->Args({1, 10800})->Args({2, 10800})->Args({1, 3000});

}  // namespace
