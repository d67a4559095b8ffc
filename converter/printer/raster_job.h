#pragma once
// One job from source lines to printer data: the family's header, every
// output row (its source line scaled, dithered, framed as raster rows and
// repeated for the quality), and the trailer, every byte through the
// output channel. Korvo's run sequence and the printer application drive
// it a row at a time, so that they can show progress and stop between rows.
// With more than one thread the rows are read and dithered ahead on
// threads of their own, and the calling thread frames and sends them: the
// same bytes, in the same writes.
#include <cstdint>
#include <exception>
#include <memory>

#include "converter/halftone/cmyk_line.h"
#include "converter/halftone/dither.h"
#include "converter/halftone/line_source.h"
#include "converter/halftone/parallel_dither.h"
#include "converter/halftone/scaling.h"
#include "converter/halftone/source_line_feed.h"
#include "converter/halftone/tone_tables.h"
#include "converter/printer/output_channel.h"
#include "converter/printer/raster_row.h"
#include "helpers/printer_model.h"
#include "platform/pc/threads.h"

namespace printer {

// Everything fixed for one job, worked out from the switches and the
// source size.
struct RasterJobPlan {
  helpers::PrinterModel printerModel = helpers::kNoPrinter;  // other than the two families: no data
  int16_t resolution = 300;                                  // dots per inch
  int16_t quality = 1;                                       // each dithered row is printed this many times
  int32_t sourceWidth = 0, sourceLength = 0;
  float scaleFactor = 1.0f;  // output dots per source pixel; 1: no scaling
  halftone::OutputSize size;
  halftone::AcrossLayout layout;
};

// The plan of a job; with duplex as many images side by side as fit the
// printable width (Korvo's 35.6 inches unless a wider paper is given).
RasterJobPlan planRasterJob(helpers::PrinterModel printerModel, int16_t resolution, int16_t quality, bool duplex,
                            int32_t sourceWidth, int32_t sourceLength, float scaleFactor,
                            float printableInches = halftone::kPrintableInches);

// The raster rows a whole job sends: the header's blank rows, then each
// dithered row `quality` times, the last one included where it runs past
// the output length.
int32_t headerBlankRows(const RasterJobPlan& plan);
int32_t rowsSent(const RasterJobPlan& plan);

// The threads of a job besides the calling thread. 1: none, everything
// on the calling thread (the serial path). More: one reads the source rows
// and the others dither, each a stretch of every row as wide rows have
// room for (at most kMostDithering; a narrower row runs whole on one of
// them); the calling thread scales, frames and sends the rows. Where
// threads cannot be started the job runs serially. Every count gives the
// same bytes.
struct JobThreads {
  static constexpr int kMostDithering = 8;
  // The fewest dots of a job that threads speed up: below them starting
  // the threads costs more than they save.
  static constexpr int64_t kLeastDots = 4'000'000;
  int count = 1;
  // How they are started: the program's worker threads.
  halftone::StartThread start = platform::startWorkerThread;
  // The threads a job of this plan gets when nobody says how many: the
  // cores, or none for a job too small to gain from them.
  static int byDefault(const RasterJobPlan& plan, int cores);
};

// Where a job's lines come from: read from its source (ahead, on a thread
// of their own, where the job has threads), or pushed in by the caller one
// at a time as they arrive (an unscaled page of a printer application):
// the job then reads nothing.
enum class RowFeed { kRead, kPushed };

class RasterJob {
 public:
  // Pre: the plan's output width is 1..kMaxLineWidth and its length at
  // least 1; the tables are built for its output width; a pushed feed only
  // for an unscaled plan. The tables, the source and the channel must
  // outlive the job.
  RasterJob(const RasterJobPlan& plan, const halftone::ToneTables& tables, halftone::LineSource& source,
            OutputChannel& output, JobThreads threads = {}, RowFeed feed = RowFeed::kRead);
  // Stops the job's threads; the source is free then.
  ~RasterJob();

  void sendHeader();
  // Computes and sends the next output row; false once every row is sent.
  // What fails on one of the job's threads is thrown here (after they
  // have all stopped).
  bool sendNextRow();
  void sendTrailer();

  // A pushed feed: each computed row takes the line pushed for it. Whether
  // the job has room for the next line now (on threads, sendOldestRow
  // makes room); the buffer of the next line (the output width of CMYK
  // cells), and the line handed in, its bytes from `delivered` on taken
  // from the line being dithered (as from a short read). On the serial path
  // its row is dithered and sent at once; on threads the rows done by now
  // are sent, without waiting for the others.
  bool hasRoomForLine() const;
  halftone::CmykLine& lineToFill();
  void pushLine(size_t delivered);
  // A pushed feed on threads: sends the oldest row in flight, waiting for
  // it; false when none is in flight. What fails on a thread is thrown here.
  bool sendOldestRow();
  // A pushed feed before any line is pushed: the job reads its lines from
  // `source` from now on, as a job made to read them does (ahead, on a
  // thread of its own, where the job has threads). The source must outlive
  // the job.
  void readFrom(halftone::LineSource& source);
  // Shows every row sent to the observer (nullptr: none).
  void setRowObserver(RasterRowObserver* observer) { rows_.setObserver(observer); }
  // No more reads of the source, and no more work on other threads (the
  // source may be closed after this).
  void stopReading();

  // The line counter after the last row sent (it steps by the quality and
  // may end past the output length).
  int32_t lineCounter() const { return sent_.lineCounter(); }
  // The source row cursor after the last row sent.
  float sourcePosition() const { return sent_.position(); }
  const RasterJobPlan& plan() const { return plan_; }
  // Threads dithering (0: the serial path).
  int ditheringThreads() const;

 private:
  bool sendNextRowInTurn();
  bool sendNextRowAhead();
  // Dithers the next line in place and sends its row (the serial path).
  void diffuseAndSend();
  // Takes the oldest row of the threads and sends it.
  void sendOldest();

  const RasterJobPlan plan_;
  OutputChannel& output_;
  const halftone::StartThread readAheadThread_;  // none: the rows are read in turn
  std::unique_ptr<halftone::SourceLineFeed> feed_;
  halftone::RowSchedule sent_;  // the schedule, as far as the rows sent
  RasterRowWriter rows_;
  // The serial path.
  std::unique_ptr<halftone::Ditherer> ditherer_;
  halftone::CmykLine currentLine_, nextLine_;
  halftone::PlaneRows planes_;
  // The threaded path.
  std::unique_ptr<halftone::ParallelDitherer> parallel_;
  bool allFed_ = false;
  std::exception_ptr feedFailure_;  // of the first line that could not be fed
};

}  // namespace printer
