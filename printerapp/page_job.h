#pragma once
// One page of a printer-application job as one converter job: the page's
// lines arrive one at a time, top to bottom, and become the source rows of
// a RasterJob, so the dots, the framing and the bytes are those Korvo makes
// of a TIFF with the same pixels (unscaled, one source pixel per dot).
// The lines are either handed in one at a time (addLine), or read by the
// job itself from the page (printLines), as Korvo reads a TIFF.
// The page's printed area is the printer's raster: page pixel (x, y) of a
// page whose margins are cut off is dot (x - left, y - top). A large page
// is dithered on threads of its own (as Korvo dithers a TIFF): each line
// is handed to them as it arrives and the rows are sent as they are done,
// the rest at the end. A page the job reads itself is also read and
// converted ahead on a thread of its own.
#include <atomic>
#include <cstdint>
#include <functional>

#include "converter/halftone/color_table.h"
#include "converter/halftone/line_source.h"
#include "converter/halftone/source_line_feed.h"
#include "converter/halftone/tone_tables.h"
#include "converter/printer/output_channel.h"
#include "converter/printer/raster_job.h"
#include "printerapp/pixel_lines.h"
#include "printerapp/print_settings.h"

namespace printerapp {

// The lines of a page that a job reads itself, top to bottom.
class PageLines {
 public:
  virtual ~PageLines() = default;
  // The page's next line (a page width of pixels of the job's format) into
  // `into`; false when it does not come: the page ends before it.
  virtual bool readLine(uint8_t* into) = 0;
};

class PageJob {
 public:
  // Pre: pageSizeRefusal(width, height, quality) is empty. The sink must
  // outlive the job. `threads` as KORVO_THREADS counts them (0: as many as
  // the page gains from, JobThreads::byDefault).
  PageJob(const PrintSettings& settings, int32_t width, int32_t height, PixelFormat format,
          const halftone::ColorTable& colorTable, printer::ByteSink& sink, int threads = 0);
  // Pre: pageSizeRefusal(area.width, area.height, quality) is empty. Lines
  // are the page's, of area.pageWidth pixels; only the area is printed.
  PageJob(const PrintSettings& settings, const PageArea& area, PixelFormat format,
          const halftone::ColorTable& colorTable, printer::ByteSink& sink, int threads = 0);

  // The printer family's job header.
  void sendHeader();
  // Line `y` of the page, a page width of pixels of the job's format.
  // Lines come in order from 0; a line out of order or past the end is
  // ignored. Sends every output row that this line completes (on threads,
  // those done by now).
  void addLine(int32_t y, const uint8_t* pixels);
  // The page's lines read from `lines` and printed (on a large page read
  // and converted ahead on a thread of their own, and dithered on others;
  // the rows are framed and sent on the calling thread), up to the first
  // line that does not come, a printer that takes no more, or a
  // `keepGoing` that says stop (it is asked between rows, on the calling
  // thread). A page printed whole has its last lines (below the printed
  // area) read too. `lines` is free on return. Pre: no line added.
  void printLines(PageLines& lines, const std::function<bool()>& keepGoing);
  // The trailer, after the rows sent so far (all of them when the page
  // arrived whole, else those of the lines that came), and the sink closed.
  void finish();

  // The page's lines, those received so far, and whether every printed
  // line came.
  int32_t height() const { return area_.pageHeight; }
  int32_t linesReceived() const { return linesReceived_; }
  bool whole() const { return linesReceived_ >= area_.top + area_.height; }
  // Some data did not reach the printer.
  bool outputFailed() const { return output_.failed(); }
  const printer::RasterJobPlan& plan() const { return job_.plan(); }

 private:
  // The job's source while its lines are pushed in: it never reads it.
  class NoLines final : public halftone::LineSource {
   public:
    size_t readRow(int32_t, uint8_t*, size_t) override { return 0; }
  };
  class PageSource;

  const PageArea area_;
  const size_t leftBytes_;  // the left margin's bytes in a page line
  const PixelFormat format_;
  const bool monochrome_;
  NoLines noLines_;
  halftone::ToneTables tables_;
  printer::OutputChannel output_;
  printer::RasterJob job_;
  // The job's row schedule, kept in step with the job's own, to know which
  // source row the next output row takes before it is asked for.
  halftone::RowSchedule schedule_;
  // Counted on the reading thread while the job reads the lines itself.
  std::atomic<int32_t> linesReceived_{0};
  bool readingStopped_ = false;  // the job read its lines and no longer does
  bool finished_ = false;
};

}  // namespace printerapp
