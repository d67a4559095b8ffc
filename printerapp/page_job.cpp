#include "printerapp/page_job.h"

#include "converter/printer/raster_job.h"
#include "platform/pc/threads.h"

namespace printerapp {

namespace {

printer::RasterJobPlan pagePlan(const PrintSettings& settings, int32_t width, int32_t height) {
  return printer::planRasterJob(settings.printerModel, settings.resolution, settings.quality, false, width, height,
                                1.0f);
}

PageArea wholePage(int32_t width, int32_t height) {
  PageArea area;
  area.pageWidth = area.width = width;
  area.pageHeight = area.height = height;
  return area;
}

// The threads of a page's job: as asked for, else as many as it gains from.
printer::JobThreads pageThreads(const printer::RasterJobPlan& plan, int threads) {
  return {threads > 0 ? threads : printer::JobThreads::byDefault(plan, platform::usableCores())};
}

}  // namespace

PageJob::PageJob(const PrintSettings& settings, int32_t width, int32_t height, PixelFormat format,
                 const halftone::ColorTable& colorTable, printer::ByteSink& sink, int threads)
    : PageJob(settings, wholePage(width, height), format, colorTable, sink, threads) {}

PageJob::PageJob(const PrintSettings& settings, const PageArea& area, PixelFormat format,
                 const halftone::ColorTable& colorTable, printer::ByteSink& sink, int threads)
    : area_(area),
      leftBytes_(bytesPerPixel(format) * static_cast<size_t>(area.left)),
      format_(format),
      monochrome_(settings.monochrome),
      tables_(halftone::buildToneTables(settings.gamma, settings.brightness, area.width, colorTable)),
      output_(sink),
      job_(pagePlan(settings, area.width, area.height), tables_, noLines_, output_,
           pageThreads(pagePlan(settings, area.width, area.height), threads), printer::RowFeed::kPushed),
      schedule_(settings.quality, 1.0f, area.height) {}

void PageJob::sendHeader() { job_.sendHeader(); }

void PageJob::addLine(int32_t y, const uint8_t* pixels) {
  if (finished_ || y != linesReceived_ || y >= area_.pageHeight) return;
  ++linesReceived_;
  const int32_t row = y - area_.top;
  if (row < 0 || row >= area_.height) return;
  // Each output row that takes this line (or an earlier one that never came
  // in its turn, as a read that delivers nothing: its bytes are the line
  // being dithered) gets it now.
  for (;;) {
    halftone::RowSchedule ahead = schedule_;
    if (!ahead.next() || (ahead.readsSourceRow() && ahead.sourceRow() > row)) break;
    schedule_ = ahead;
    while (!job_.hasRoomForLine()) job_.sendOldestRow();
    halftone::CmykLine& line = job_.lineToFill();
    const bool here = ahead.sourceRow() == row;
    if (here) toCmykCells(format_, monochrome_, pixels + leftBytes_, static_cast<size_t>(area_.width), line.data());
    job_.pushLine(here ? 4 * static_cast<size_t>(area_.width) : 0);
  }
}

void PageJob::finish() {
  if (finished_) return;
  finished_ = true;
  while (job_.sendOldestRow()) {
  }
  job_.sendTrailer();
  output_.close();
}

}  // namespace printerapp
