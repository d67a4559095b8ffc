#include "printerapp/page_job.h"

#include "converter/printer/raster_job.h"

namespace printerapp {

size_t PageJob::PushedLine::readRow(int32_t row, uint8_t* into, size_t bytes) {
  // Rows are asked for only while their line is being added.
  if (row != row_ || !pixels_) return 0;
  toCmykCells(format_, monochrome_, pixels_, bytes / 4, into);
  return bytes;
}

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

}  // namespace

PageJob::PageJob(const PrintSettings& settings, int32_t width, int32_t height, PixelFormat format,
                 const halftone::ColorTable& colorTable, printer::ByteSink& sink)
    : PageJob(settings, wholePage(width, height), format, colorTable, sink) {}

PageJob::PageJob(const PrintSettings& settings, const PageArea& area, PixelFormat format,
                 const halftone::ColorTable& colorTable, printer::ByteSink& sink)
    : area_(area),
      leftBytes_(bytesPerPixel(format) * static_cast<size_t>(area.left)),
      line_(format, settings.monochrome),
      tables_(halftone::buildToneTables(settings.gamma, settings.brightness, area.width, colorTable)),
      output_(sink),
      // Rows are read as their lines arrive, on this thread: the serial path.
      job_(pagePlan(settings, area.width, area.height), tables_, line_, output_, printer::JobThreads{1}),
      schedule_(settings.quality, 1.0f, area.height) {}

void PageJob::sendHeader() { job_.sendHeader(); }

void PageJob::addLine(int32_t y, const uint8_t* pixels) {
  if (finished_ || y != linesReceived_ || y >= area_.pageHeight) return;
  ++linesReceived_;
  const int32_t row = y - area_.top;
  if (row < 0 || row >= area_.height) return;
  line_.set(row, pixels + leftBytes_);
  for (;;) {
    halftone::RowSchedule ahead = schedule_;
    if (!ahead.next() || (ahead.readsSourceRow() && ahead.sourceRow() > row)) break;
    schedule_ = ahead;
    job_.sendNextRow();
  }
  line_.set(-1, nullptr);
}

void PageJob::finish() {
  if (finished_) return;
  finished_ = true;
  job_.sendTrailer();
  output_.close();
}

}  // namespace printerapp
