/*
 * Turns a job's plan into printer data row by row, on a path fixed when the job is constructed.
 * With a parallel ditherer, lines go into its queue and finished rows are taken oldest first;
 * without one, a ditherer and two line buffers do the work on the calling thread. On both paths
 * the row writer frames the planes first and the row schedule steps afterwards, so the counters
 * describe rows already sent. The caller sends the header, pulls rows or pushes lines, and then
 * sends the trailer, which the destructor does not do.
 */
#include "converter/printer/raster_job.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

#include "converter/printer/printer_family.h"

namespace printer {

RasterJobPlan planRasterJob(helpers::PrinterModel printerModel, int16_t resolution, int16_t quality, bool duplex,
                            int32_t sourceWidth, int32_t sourceLength, float scaleFactor, float printableInches) {
  RasterJobPlan plan;
  plan.printerModel = printerModel;
  plan.resolution = resolution;
  plan.quality = quality;
  plan.sourceWidth = sourceWidth;
  plan.sourceLength = sourceLength;
  plan.scaleFactor = scaleFactor;
  plan.size = halftone::outputSize(sourceWidth, sourceLength, scaleFactor);
  plan.layout = halftone::layoutAcross(plan.size.planeRowBytes, resolution, duplex, printableInches);
  return plan;
}

int JobThreads::byDefault(const RasterJobPlan& plan, int cores) {
  // Widened to 64 bits before multiplying, since two 32-bit sizes can overflow. 2000 by 1999 is
  // 3,998,000 dots and stays on one thread; 2000 by 2000 reaches the limit and gets the cores.
  const int64_t dots =
      int64_t{std::max<int32_t>(plan.size.outputWidth, 0)} * std::max<int32_t>(plan.size.outputLength, 0);
  return dots < kLeastDots ? 1 : std::max(cores, 1);
}

int32_t headerBlankRows(const RasterJobPlan& plan) {
  const PrinterFamily* family = printerFamily(plan.printerModel);
  return family ? family->headerBlankRows : 0;
}

int32_t rowsSent(const RasterJobPlan& plan) {
  const int64_t quality = std::max<int16_t>(plan.quality, 1);
  // Rounds up to whole groups: length 10 at quality 3 gives (10 + 2) / 3 = 4 groups, so 12 rows
  // before the header's are added.
  const int64_t rows = (static_cast<int64_t>(std::max(plan.size.outputLength, int32_t{1})) + quality - 1) / quality;
  return static_cast<int32_t>(std::min<int64_t>(headerBlankRows(plan) + rows * quality, INT32_MAX));
}

namespace {

halftone::FeedShape feedShape(const RasterJobPlan& plan) {
  halftone::FeedShape shape;
  shape.sourceWidth = plan.sourceWidth;
  shape.outputWidth = plan.size.outputWidth;
  shape.scaleFactor = plan.scaleFactor;
  shape.quality = plan.quality;
  shape.outputLength = plan.size.outputLength;
  return shape;
}

}  // namespace

namespace {

// The parallel dithering, or nullptr where its threads cannot be started.
std::unique_ptr<halftone::ParallelDitherer> parallelDitherer(const halftone::ToneTables& tables, int32_t width,
                                                             JobThreads threads) {
  // A count of 2 leaves one dithering thread, 4 leaves three, and 9 or more leaves eight.
  if (threads.count < 2) return nullptr;
  // One of the threads reads; the others dither, as many as are of use.
  const int dithering = std::min(threads.count - 1, JobThreads::kMostDithering);
  try {
    return std::make_unique<halftone::ParallelDitherer>(tables, width, dithering, threads.start);
  } catch (const std::system_error&) {
    return nullptr;
  }
}

}  // namespace

RasterJob::RasterJob(const RasterJobPlan& plan, const halftone::ToneTables& tables, halftone::LineSource& source,
                     OutputChannel& output, JobThreads threads, RowFeed feed)
    : plan_(plan),
      output_(output),
      readAheadThread_(threads.count > 1 ? threads.start : halftone::StartThread()),
      feed_(std::make_unique<halftone::SourceLineFeed>(
          source, feedShape(plan), feed == RowFeed::kRead ? readAheadThread_ : halftone::StartThread())),
      sent_(plan.quality, plan.scaleFactor, plan.size.outputLength),
      rows_(plan.printerModel, plan.quality, plan.layout.acrossCount, plan.layout.gapBytes, plan.size.planeRowBytes),
      parallel_(parallelDitherer(tables, plan.size.outputWidth, threads)) {
  // The serial buffers exist only without a parallel ditherer, which includes a job that asked for
  // threads and could not start them. Code that touches them has to test parallel_ first.
  if (parallel_) return;
  ditherer_ = std::make_unique<halftone::Ditherer>(tables, plan.size.outputWidth);
  currentLine_ = halftone::CmykLine(plan.size.outputWidth);
  nextLine_ = halftone::CmykLine(plan.size.outputWidth);
  planes_ = halftone::PlaneRows(plan.size.planeRowBytes);
}

RasterJob::~RasterJob() { stopReading(); }

// The destructor runs this again after an explicit call, so both stops have to accept being
// repeated.
void RasterJob::stopReading() {
  if (parallel_) parallel_->stop();
  feed_->stop();
}

void RasterJob::readFrom(halftone::LineSource& source) {
  // The constructor withheld the thread starter from a pushed feed; it was kept in
  // readAheadThread_ for this call.
  feed_ = std::make_unique<halftone::SourceLineFeed>(source, feedShape(plan_), readAheadThread_);
}

int RasterJob::ditheringThreads() const { return parallel_ ? parallel_->threads() : 0; }

void RasterJob::sendHeader() {
  if (const PrinterFamily* family = printerFamily(plan_.printerModel))
    family->beginJob(output_, plan_.layout.rasterWidth, plan_.size.outputLength, plan_.resolution);
}

bool RasterJob::sendNextRow() {
  const bool sent = parallel_ ? sendNextRowAhead() : sendNextRowInTurn();
  if (sent) sent_.next();
  return sent;
}

bool RasterJob::sendNextRowInTurn() {
  if (!feed_->feedNextLine(nextLine_, currentLine_)) return false;
  diffuseAndSend();
  return true;
}

void RasterJob::diffuseAndSend() {
  // The line fed in receives the error shares and becomes the current one
  // by a swap of the two buffers.
  ditherer_->diffuseRow(currentLine_, nextLine_, planes_);
  // From here nextLine_ is the line just dithered, free to be overwritten by the next feed or
  // push.
  std::swap(currentLine_, nextLine_);
  rows_.sendRasterRow(planes_, output_);
}

void RasterJob::sendOldest() {
  rows_.sendRasterRow(parallel_->oldestRow(), output_);
  // Released only once sent, because the planes belong to the ditherer and their place becomes
  // free for another line.
  parallel_->releaseOldest();
  sent_.next();
}

bool RasterJob::hasRoomForLine() const { return !parallel_ || parallel_->hasRoom(); }

halftone::CmykLine& RasterJob::lineToFill() { return parallel_ ? parallel_->lineToFill() : nextLine_; }

void RasterJob::pushLine(size_t delivered) {
  if (!parallel_) {
    const size_t lineBytes = 4 * static_cast<size_t>(std::max<int32_t>(plan_.size.outputWidth, 0));
    // With 100 cells a line has 400 bytes; if 300 were delivered, bytes 300 to 399 come from the
    // current line, including the error shares it has received. This must precede the dithering,
    // which reads the line and swaps the buffers.
    if (delivered < lineBytes)
      std::memcpy(nextLine_.data() + delivered, currentLine_.data() + delivered, lineBytes - delivered);
    diffuseAndSend();
    sent_.next();
    return;
  }
  parallel_->submitLine(delivered);
  while (parallel_->oldestDone()) sendOldest();
}

bool RasterJob::sendOldestRow() {
  // The serial path has nothing in flight, as pushLine sends at once. After the last pushed line,
  // calling this until it returns false empties the queue.
  if (!parallel_ || parallel_->inFlight() == 0) return false;
  sendOldest();
  return true;
}

bool RasterJob::sendNextRowAhead() {
  // The dithering threads get the lines as far ahead as their queue goes.
  // A read that fails fails the row that needs it, after the rows before.
  while (!allFed_ && parallel_->hasRoom()) {
    std::optional<size_t> delivered;
    try {
      delivered = feed_->feedLine(parallel_->lineToFill());
    } catch (...) {
      // Kept instead of thrown, so that rows in flight still go out one per call. It is not
      // cleared, so a further call throws it again.
      feedFailure_ = std::current_exception();
      allFed_ = true;
      break;
    }
    if (!delivered) {
      allFed_ = true;
      break;
    }
    parallel_->submitLine(*delivered);
  }
  if (parallel_->inFlight() == 0) {
    if (feedFailure_) std::rethrow_exception(feedFailure_);
    return false;
  }
  // Not sendOldest, which steps the schedule itself: sendNextRow steps it after this returns, and
  // the row would count twice.
  rows_.sendRasterRow(parallel_->oldestRow(), output_);
  parallel_->releaseOldest();
  return true;
}

void RasterJob::sendTrailer() {
  // Does not wait for rows in flight; any not yet sent are left out of the job.
  if (const PrinterFamily* family = printerFamily(plan_.printerModel)) family->endJob(output_);
}

}  // namespace printer
