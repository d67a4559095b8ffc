#include "printerapp/tiff_job.h"

#include <climits>

#include "converter/driver/messages.h"
#include "converter/halftone/scaling.h"
#include "converter/halftone/tone_tables.h"
#include "converter/printer/raster_job.h"
#include "converter/tiff/tiff_lines.h"
#include "converter/tiff/tiff_reader.h"
#include "printerapp/pixel_lines.h"

namespace printerapp {
namespace {

using Outcome = TiffJobResult::Outcome;

// A numbered error of the converter, without its indent.
std::string errorText(driver::ErrorCode code) {
  std::string text = driver::errorMessage(code, "");
  const size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? text : text.substr(start);
}

// The TIFF's rows in black ink only (print-color-mode=monochrome).
class MonochromeLines final : public halftone::LineSource {
 public:
  explicit MonochromeLines(halftone::LineSource& lines) : lines_(lines) {}
  size_t readRow(int32_t row, uint8_t* into, size_t bytes) override {
    const size_t got = lines_.readRow(row, into, bytes);
    toCmykCells(PixelFormat::kCmyk, true, into, got / 4, into);
    return got;
  }

 private:
  halftone::LineSource& lines_;
};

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
  if (read.outcome == tiff::TiffOutcome::NotTiff) {
    sink.close();
    return refused("The document is not a TIFF");
  }
  if (read.outcome == tiff::TiffOutcome::Compressed) {
    sink.close();
    return refused(errorText(driver::ErrorCode::kCompressed));
  }
  const auto& info = read.info;
  if (tiff::isMultiChannel(info)) {
    sink.close();
    return refused("Cannot handle multi channel Tifs");
  }
  if (!tiff::isCmykLayout(info)) {
    sink.close();
    return refused(errorText(driver::ErrorCode::kNotCmyk));
  }
  if (info.imageWidth <= 0 || info.imageWidth > halftone::kMaxLineWidth) {
    sink.close();
    return refused("Image width must be 1 to 16382 pixels");
  }
  if (info.imageLength <= 0) {
    sink.close();
    return refused("Output size is zero: nothing to print");
  }
  if (info.imageLength > INT32_MAX - settings.quality) {
    sink.close();
    return refused("Output too long to count its lines");
  }

  // Korvo's copies: the side-by-side layout, and the sheets that hold them.
  const bool sideBySide = copies > 1;
  const auto plan = printer::planRasterJob(settings.printerModel, settings.resolution, settings.quality, sideBySide,
                                           info.imageWidth, info.imageLength, 1.0f);
  int32_t sheets = 1;
  if (sideBySide) {
    if (plan.layout.acrossCount < 1) {
      sink.close();
      return refused("Image wider than the paper: no copy fits across");
    }
    sheets = (copies + plan.layout.acrossCount - 1) / plan.layout.acrossCount;
  }
  const int32_t firstStripOffset = tiff::firstStripOffset(image, info);
  const auto tables = halftone::buildToneTables(settings.gamma, settings.brightness, plan.size.outputWidth, colorTable);

  TiffJobResult result;
  printer::OutputChannel output(sink);
  for (int32_t sheet = 1; sheet <= sheets; ++sheet) {
    tiff::TiffLines lines(image, firstStripOffset, info.imageWidth);
    MonochromeLines black(lines);
    halftone::LineSource& source = settings.monochrome ? static_cast<halftone::LineSource&>(black) : lines;
    // The rows read on a thread of their own and dithered on another, as
    // a server that may run several jobs at once can afford.
    printer::RasterJob job(plan, tables, source, output, printer::JobThreads{2});
    job.sendHeader();
    result.sheets = sheet;
    bool stopped = false;
    while (job.sendNextRow()) {
      if (output.failed()) break;
      if (callbacks.stopRequested && callbacks.stopRequested()) {
        stopped = job.lineCounter() < plan.size.outputLength;
        break;
      }
    }
    job.sendTrailer();
    job.stopReading();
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
  if (output.failed() && result.outcome == Outcome::kPrinted) {
    result.outcome = Outcome::kOutputFailed;
    result.message = "The printer did not take all the data";
  }
  return result;
}

}  // namespace printerapp
