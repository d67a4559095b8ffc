#include "printerapp/page_job.h"

#include <algorithm>
#include <vector>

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

// A page line that did not come, thrown by the source (on the reading
// thread, where the job has one: the job throws it once the rows before
// are sent).
struct PageEnded {};

}  // namespace

// The page's lines as the job's source: a row's line is read (the lines
// before it, the top margin and those the quality skips, read and
// dropped) and converted into cells.
class PageJob::PageSource final : public halftone::LineSource {
 public:
  PageSource(PageJob& page, PageLines& lines)
      : page_(page), lines_(lines), line_(bytesPerPixel(page.format_) * static_cast<size_t>(page.area_.pageWidth)) {}

  size_t readRow(int32_t row, uint8_t* into, size_t bytes) override {
    const int32_t pageLine = page_.area_.top + row;
    for (int32_t next = page_.linesReceived_.load(std::memory_order_relaxed); next <= pageLine; ++next) {
      if (!lines_.readLine(line_.data())) throw PageEnded();
      page_.linesReceived_.store(next + 1, std::memory_order_relaxed);
    }
    const size_t width = std::min(static_cast<size_t>(page_.area_.width), bytes / 4);
    toCmykCells(page_.format_, page_.monochrome_, line_.data() + page_.leftBytes_, width, into);
    return 4 * width;
  }

 private:
  PageJob& page_;
  PageLines& lines_;
  std::vector<uint8_t> line_;
};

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

void PageJob::printLines(PageLines& lines, const std::function<bool()>& keepGoing) {
  if (finished_ || readingStopped_ || linesReceived_ > 0) return;
  PageSource source(*this, lines);
  job_.readFrom(source);
  bool printed = false;
  try {
    while (keepGoing() && !output_.failed()) {
      if (!job_.sendNextRow()) {
        printed = true;
        break;
      }
    }
  } catch (const PageEnded&) {
  }
  // No more reads, and no rows left in flight: the source is free.
  job_.stopReading();
  readingStopped_ = true;
  if (!printed) return;
  std::vector<uint8_t> line(bytesPerPixel(format_) * static_cast<size_t>(area_.pageWidth));
  while (linesReceived_ < area_.pageHeight && lines.readLine(line.data())) ++linesReceived_;
}

void PageJob::finish() {
  if (finished_) return;
  finished_ = true;
  if (!readingStopped_)
    while (job_.sendOldestRow()) {
    }
  job_.sendTrailer();
  output_.close();
}

}  // namespace printerapp
