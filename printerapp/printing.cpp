#include "printerapp/printing.h"

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "converter/halftone/color_table.h"
#include "converter/printer/output_channel.h"
#include "platform/dos/host_file.h"
#include "printerapp/device_sink.h"
#include "printerapp/drivers.h"
#include "printerapp/job_context.h"
#include "printerapp/job_options.h"
#include "printerapp/page_job.h"
#include "printerapp/print_settings.h"
#include "printerapp/printer_app.h"
#include "printerapp/raster_pages.h"
#include "printerapp/tiff_job.h"

namespace printerapp {
namespace {

// The state of a raster job between PAPPL's callbacks.
struct RasterJobState {
  JobContext context;
  std::shared_ptr<DeviceWrites> writes;
  std::unique_ptr<DeviceSink> sink;
  std::unique_ptr<PageJob> page;
  unsigned pageNumber = 0;
  bool failed = false;  // the job is to be aborted
};

RasterJobState* rasterState(pappl_job_t* job) { return static_cast<RasterJobState*>(papplJobGetData(job)); }

bool refusePage(pappl_job_t* job, RasterJobState& state, const std::string& why) {
  papplJobSetMessage(job, "%s", why.c_str());
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s.", why.c_str());
  state.failed = true;
  return false;
}

}  // namespace

bool startRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  (void)device;
  auto context = jobContext(job, options);
  if (!context) return false;
  auto state = std::make_unique<RasterJobState>();
  state->context = std::move(*context);
  state->writes = printerApp().stalls.watch(papplJobGetPrinter(job), job);
  papplJobSetData(job, state.release());
  return true;
}

bool startRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page) {
  RasterJobState* state = rasterState(job);
  if (!state) return false;
  state->page.reset();
  state->sink.reset();
  state->pageNumber = page;
  const auto& header = options->header;
  PrintSettings settings = state->context.settings;
  PageShape shape;
  if (isFrameworkRasterHeader(job, options))
    return refusePage(job, *state,
                      "Page " + std::to_string(page) +
                          ": the page has pixels of fewer than 8 bits: the printer "
                          "takes 8-bit CMYK, RGB and gray");
  if (const auto why = checkRasterPage(header, settings.quality, settings.paperWidth, shape); !why.empty())
    return refusePage(job, *state, "Page " + std::to_string(page) + ": " + why);
  settings.resolution = shape.resolution;

  state->sink = std::make_unique<DeviceSink>(device, *state->writes);
  state->page = std::make_unique<PageJob>(settings, shape.area, shape.format, state->context.colorTable, *state->sink);
  papplJobSetMessage(job, "Printing page %u: %u x %u dots at %u dpi", page, header.cupsWidth, header.cupsHeight,
                     header.HWResolution[0]);
  state->page->sendHeader();
  return true;
}

bool writeRasterLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
                     const unsigned char* line) {
  (void)options, (void)device;
  RasterJobState* state = rasterState(job);
  if (!state || !state->page || state->failed) return false;
  // After a cancel PAPPL fills the page up with blank lines: they are not
  // the page's, and a page ended there must not look whole.
  if (papplJobIsCanceled(job)) return false;
  state->page->addLine(static_cast<int32_t>(y), line);
  if (state->page->outputFailed()) {
    state->failed = true;
    papplJobSetMessage(job, "The printer did not take the data of page %u", state->pageNumber);
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The printer did not take the data of page %u.", state->pageNumber);
    return false;
  }
  if (y % 512 == 511)
    papplJobSetMessage(job, "Printing page %u: line %u of %d", state->pageNumber, y + 1, state->page->height());
  return true;
}

bool endRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page) {
  (void)options, (void)device;
  RasterJobState* state = rasterState(job);
  if (!state || !state->page) return false;
  PageJob& pageJob = *state->page;
  // The rows so far and the trailer, however the page ended: the printer
  // is left between jobs, and a short page is never padded to look whole.
  pageJob.finish();
  if (pageJob.outputFailed()) state->failed = true;
  if (!pageJob.whole()) {
    if (papplJobIsCanceled(job)) {
      papplJobSetMessage(job, "Canceled on page %u after line %d of %d", page, pageJob.linesReceived(),
                         pageJob.height());
    } else {
      papplJobSetMessage(job, "Page %u ended after line %d of %d", page, pageJob.linesReceived(), pageJob.height());
      papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
      papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Page %u ended after line %d of %d.", page, pageJob.linesReceived(),
                  pageJob.height());
      state->failed = true;
    }
  }
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Page %u: %d of %d lines, raster %d x %d dots.", page, pageJob.linesReceived(),
              pageJob.height(), pageJob.plan().layout.rasterWidth, pageJob.plan().size.outputLength);
  state->page.reset();
  state->sink.reset();
  return !state->failed;
}

bool endRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  (void)options, (void)device;
  std::unique_ptr<RasterJobState> state(rasterState(job));
  papplJobSetData(job, nullptr);
  if (!state) return false;
  printerApp().stalls.forget(state->writes);
  return !state->failed;
}

bool printRawFile(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  (void)options;
  const auto document = platform::openHostFile(papplJobGetFilename(job), O_RDONLY, false);
  if (!document) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Cannot open the document: %s.", std::strerror(errno));
    return false;
  }
  papplJobSetImpressions(job, 1);
  auto writes = printerApp().stalls.watch(papplJobGetPrinter(job), job);
  DeviceSink sink(device, *writes);
  bool ok = true;
  std::vector<uint8_t> buffer(64 * 1024);
  for (;;) {
    if (papplJobIsCanceled(job)) break;
    const int32_t got = document->read(buffer.data(), static_cast<int32_t>(buffer.size()));
    if (got < 0) {
      papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Cannot read the document: %s.", document->failure().c_str());
      papplJobSetMessage(job, "The document could not be read");
      sink.close();
      printerApp().stalls.forget(writes);
      return false;
    }
    if (got == 0) break;
    if (!sink.write(buffer.data(), static_cast<size_t>(got))) {
      ok = false;
      break;
    }
  }
  if (!sink.close()) ok = false;
  printerApp().stalls.forget(writes);
  if (!ok) {
    papplJobSetMessage(job, "The printer did not take all the data");
    return false;
  }
  papplJobSetImpressionsCompleted(job, 1);
  return true;
}

bool printTiffDocument(pappl_job_t* job, pappl_device_t* device, void* context) {
  (void)context;
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, true);
  if (!options) return false;
  auto jobSettings = jobContext(job, options);
  const int copies = options->copies;
  papplJobDeletePrintOptions(options);
  if (!jobSettings) return false;

  const auto image = platform::openHostFile(papplJobGetFilename(job), O_RDONLY, false);
  if (!image) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Cannot open the document: %s.", std::strerror(errno));
    return false;
  }
  auto writes = printerApp().stalls.watch(papplJobGetPrinter(job), job);
  DeviceSink sink(device, *writes);
  TiffJobCallbacks callbacks;
  int32_t rows = 0;
  callbacks.stopRequested = [&] { return ++rows % 16 == 0 && papplJobIsCanceled(job); };
  callbacks.sheetDone = [&](int32_t sheet, int32_t sheets) {
    papplJobSetImpressions(job, sheets);
    papplJobSetImpressionsCompleted(job, 1);
    papplJobSetMessage(job, "Printed sheet %d of %d", sheet, sheets);
  };
  papplJobSetMessage(job, "Printing the TIFF");
  const auto result = printTiff(*image, jobSettings->settings, copies, jobSettings->colorTable, sink, callbacks);
  printerApp().stalls.forget(writes);
  using Outcome = TiffJobResult::Outcome;
  switch (result.outcome) {
    case Outcome::kPrinted: return true;
    case Outcome::kStopped:
      papplJobSetMessage(job, "Canceled: the sheet was ended with the printer's trailer");
      return true;
    case Outcome::kRefused:
      papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
      break;
    case Outcome::kOutputFailed: break;
  }
  papplJobSetMessage(job, "%s", result.message.c_str());
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s.", result.message.c_str());
  return false;
}

void identifyPrinter(pappl_printer_t* printer, pappl_identify_actions_t actions, const char* message) {
  (void)actions;
  papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Identify-Printer: the printer has no light, display or sound%s%s.",
                  message ? ": " : "", message ? message : "");
}

bool updatePrinterStatus(pappl_printer_t* printer) {
  (void)printer;
  return true;
}

}  // namespace printerapp
