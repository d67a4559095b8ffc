/*
 * Checks a TIFF against the converter's rules and the paper, then prints it sheet by sheet. The
 * refusals come before any output; after them one plan, one set of tone tables and one output
 * channel serve every sheet, while the line reader and the raster job are made anew for each. A
 * failed output or a stop request ends the loop over the sheets, and the result tells which it
 * was.
 */
#include "printerapp/tiff_job.h"

#include <optional>

#include "converter/halftone/tone_tables.h"
#include "converter/printer/raster_job.h"
#include "converter/rules/job_refusals.h"
#include "converter/tiff/tiff_lines.h"
#include "converter/tiff/tiff_reader.h"
#include "printerapp/pixel_lines.h"

namespace printerapp {
namespace {

using Outcome = TiffJobResult::Outcome;

TiffJobResult refused(std::string message) {
  TiffJobResult result;
  result.outcome = Outcome::kRefused;
  result.message = std::move(message);
  return result;
}

}  // namespace

TiffJobResult printTiff(platform::File& image, const PrintSettings& settings, int32_t copies,
                        const halftone::ColorTable& colorTable, printer::ByteSink& sink,
                        const TiffJobCallbacks& callbacks) {
  std::string tagReport;
  const auto read = tiff::readTiff(image, tagReport);
  const auto& info = read.info;
  // Korvo's refusals, in its order.
  std::optional<rules::Refusal> why = rules::readRefusal(read.outcome);
  // The first refusal found is the one reported, and each later check runs only when those before
  // it passed, since it relies on what they accepted.
  if (!why) why = rules::layoutRefusal(info);
  if (!why) why = rules::imageWidthRefusal(info.imageWidth);
  // Korvo's copies: the side-by-side layout on the paper's printable
  // width, and the sheets that hold them.
  const bool sideBySide = copies > 1;
  printer::RasterJobPlan plan;
  if (!why) {
    plan = printer::planRasterJob(settings.printerModel, settings.resolution, settings.quality, sideBySide,
                                  info.imageWidth, info.imageLength, 1.0f, printableInches(settings.paperWidth));
    why = rules::outputRefusal(plan.size, settings.quality);
  }
  if (!why) why = rules::copiesRefusal(copies, plan.layout);
  if (why) {
    // Nothing has been written yet, but the sink is closed on this path too.
    sink.close();
    return refused(rules::refusalText(*why).words);
  }
  // One pixel a dot: an image wider than the paper would lose its right part.
  const int32_t paperDots = dotsOf(settings.paperWidth, settings.resolution);
  if (info.imageWidth > paperDots) {
    sink.close();
    return refused("The image is " + std::to_string(info.imageWidth) + " dots wide: the paper is " +
                   std::to_string(paperDots) + " dots wide at " + std::to_string(settings.resolution) + " dpi");
  }
  // Rounded up: 5 copies with 3 across need (5 + 3 - 1) / 3 = 2 sheets.
  const int32_t sheets = sideBySide ? (copies + plan.layout.acrossCount - 1) / plan.layout.acrossCount : 1;
  const int32_t firstStripOffset = tiff::firstStripOffset(image, info);
  const auto tables = halftone::buildToneTables(settings.gamma, settings.brightness, plan.size.outputWidth, colorTable);

  TiffJobResult result;
  printer::OutputChannel output(sink);
  for (int32_t sheet = 1; sheet <= sheets; ++sheet) {
    // A new reader for each sheet starts again at the first strip.
    tiff::TiffLines lines(image, firstStripOffset, info.imageWidth);
    MonochromeLines black(lines);
    halftone::LineSource& source = settings.monochrome ? static_cast<halftone::LineSource&>(black) : lines;
    // The rows read on a thread of their own and dithered on another, as
    // a server that may run several jobs at once can afford.
    printer::RasterJob job(plan, tables, source, output, printer::JobThreads{2});
    job.sendHeader();
    // Set before the rows, so a sheet that is stopped or fails still counts as begun.
    result.sheets = sheet;
    bool stopped = false;
    while (job.sendNextRow()) {
      if (output.failed()) break;
      if (callbacks.stopRequested && callbacks.stopRequested()) {
        // A request that comes once the counter has reached the output length does not make this
        // sheet a stopped one: at 1000 of 1000 rows it is complete and is reported as done.
        stopped = job.lineCounter() < plan.size.outputLength;
        break;
      }
    }
    // The trailer is sent after a stop as well, so that the job is ended properly on the printer.
    job.sendTrailer();
    job.stopReading();
    // Checked before the stop, so a failed output is what gets reported when both happened.
    if (output.failed()) {
      result.outcome = Outcome::kOutputFailed;
      result.message = "The printer did not take all the data";
      break;
    }
    if (stopped) {
      result.outcome = Outcome::kStopped;
      break;
    }
    if (callbacks.sheetDone) callbacks.sheetDone(sheet, sheets);
  }
  output.close();
  // Closing can bring out a failure that the loop did not see; an outcome already set, such as a
  // stop, is kept.
  if (output.failed() && result.outcome == Outcome::kPrinted) {
    result.outcome = Outcome::kOutputFailed;
    result.message = "The printer did not take all the data";
  }
  return result;
}

}  // namespace printerapp
