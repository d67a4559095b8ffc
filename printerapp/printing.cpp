#include "printerapp/printing.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "converter/halftone/color_table.h"
#include "converter/printer/output_channel.h"
#include "platform/dos/host_file.h"
#include "printerapp/job_context.h"
#include "printerapp/job_options.h"
#include "printerapp/job_output.h"
#include "printerapp/job_runs.h"
#include "printerapp/page_job.h"
#include "printerapp/print_settings.h"
#include "printerapp/printer_app.h"
#include "printerapp/pwg_lines.h"
#include "printerapp/raster_pages.h"
#include "printerapp/raster_spool.h"
#include "printerapp/tiff_job.h"

namespace printerapp {
namespace {

// The state of a raster job between PAPPL's callbacks, kept by job for
// the thread that runs it (job_runs.h): no other thread ever sees it.
struct RasterJobState {
  JobContext context;
  std::unique_ptr<JobOutput> output;
  std::unique_ptr<PageJob> page;
  unsigned pageNumber = 0;
  int32_t longestPaper = 0;  // hundredths of a millimetre
  bool failed = false;       // the job is to be aborted
};

std::mutex rasterStatesMutex;
std::map<pappl_job_t*, std::unique_ptr<RasterJobState>> rasterStates;

// The calling thread's raster state of the job; nullptr when it has none
// (or another thread runs the job).
RasterJobState* rasterState(pappl_job_t* job) {
  if (!runsJob(job)) return nullptr;
  std::lock_guard lock(rasterStatesMutex);
  const auto found = rasterStates.find(job);
  return found == rasterStates.end() ? nullptr : found->second.get();
}

// The length of the printer's longest paper, in hundredths of a millimetre.
int32_t longestPaper(pappl_printer_t* printer) {
  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(printer, &data);
  int32_t longest = 0;
  for (int i = 0; i < data.num_media && i < PAPPL_MAX_MEDIA; ++i)
    if (const pwg_media_t* media = data.media[i] ? pwgMediaForPWG(data.media[i]) : nullptr)
      longest = std::max(longest, static_cast<int32_t>(media->length));
  return longest;
}

// Returns false in every case, so a callback can report and leave in one statement. The failed
// flag outlasts the page and makes endRasterJob fail the whole job. The text is passed through
// "%s" because a percent sign in it would otherwise be read as a format.
bool refusePage(pappl_job_t* job, RasterJobState& state, const std::string& why) {
  papplJobSetMessage(job, "%s", why.c_str());
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s.", why.c_str());
  state.failed = true;
  return false;
}

// Ends the page in progress: the rows so far and the trailer, however the
// page ended, so the printer is left between jobs; a short page is never
// padded to look whole. False when the page did not print whole.
bool finishPage(pappl_job_t* job, RasterJobState& state) {
  if (!state.page) return !state.failed;
  PageJob& pageJob = *state.page;
  const unsigned page = state.pageNumber;
  pageJob.finish();
  if (pageJob.outputFailed()) {
    reportOutputFailure(job, "The printer did not take the data of page " + std::to_string(page));
    state.failed = true;
  } else if (!pageJob.whole()) {
    if (papplJobIsCanceled(job)) {
      papplJobSetMessage(job, "Canceled on page %u after line %d of %d", page, pageJob.linesReceived(),
                         pageJob.height());
    } else if (!state.failed) {
      papplJobSetMessage(job, "Page %u ended after line %d of %d", page, pageJob.linesReceived(), pageJob.height());
      papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
      papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Page %u ended after line %d of %d.", page, pageJob.linesReceived(),
                  pageJob.height());
    }
    state.failed = true;
  }
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Page %u: %d of %d lines, raster %d x %d dots.", page, pageJob.linesReceived(),
              pageJob.height(), pageJob.plan().layout.rasterWidth, pageJob.plan().size.outputLength);
  state.page.reset();
  return !state.failed;
}

}  // namespace

bool startRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  if (!beginJobRun(job)) return false;
  auto context = jobContext(job, options);
  if (!context) {
    endJobRun(job);
    return false;
  }
  auto state = std::make_unique<RasterJobState>();
  state->context = std::move(*context);
  state->output = std::make_unique<JobOutput>(job, device);
  state->longestPaper = longestPaper(papplJobGetPrinter(job));
  std::lock_guard lock(rasterStatesMutex);
  rasterStates[job] = std::move(state);
  return true;
}

namespace {

// A page starts: `clientHeader` when the header is surely the client's
// (read from the spooled document), else PAPPL's callback, where PAPPL
// 1.3.1 may hand its own header for a page of fewer than 8 bits.
bool startPage(pappl_job_t* job, pappl_pr_options_t* options, unsigned page, bool clientHeader) {
  RasterJobState* state = rasterState(job);
  if (!state) return false;
  finishPage(job, *state);
  if (state->failed) return false;
  state->pageNumber = page;
  const auto& header = options->header;
  PrintSettings settings = state->context.settings;
  PageShape shape;
  if (!clientHeader && isFrameworkRasterHeader(job, options))
    return refusePage(job, *state,
                      "Page " + std::to_string(page) +
                          ": the page has pixels of fewer than 8 bits: the printer "
                          "takes 8-bit CMYK, RGB and gray");
  auto why = checkRasterPage(header, settings.quality, settings.paperWidth, shape);
  if (why.empty()) why = pageLengthRefusal(header.cupsHeight, header.HWResolution[1], state->longestPaper);
  if (!why.empty()) return refusePage(job, *state, "Page " + std::to_string(page) + ": " + why);
  settings.resolution = shape.resolution;

  state->page =
      std::make_unique<PageJob>(settings, shape.area, shape.format, state->context.colorTable, state->output->sink());
  papplJobSetMessage(job, "Printing page %u: %u x %u dots at %u dpi", page, header.cupsWidth, header.cupsHeight,
                     header.HWResolution[0]);
  state->page->sendHeader();
  return true;
}

}  // namespace

bool startRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page) {
  (void)device;
  return startPage(job, options, page, false);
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
  // The device took no more: nothing after this is read (finishPage says why).
  if (state->page->outputFailed()) return false;
  if (y % 512 == 511)
    papplJobSetMessage(job, "Printing page %u: line %u of %d", state->pageNumber, y + 1, state->page->height());
  return true;
}

namespace {

// The page started reads its lines itself (ahead of the dithering, on a
// thread of its own for a large page), up to a cancel, a line that does
// not come or a printer that takes no more.
void printPageLines(pappl_job_t* job, PageLines& lines) {
  RasterJobState* state = rasterState(job);
  if (!state || !state->page || state->failed) return;
  PageJob& page = *state->page;
  int32_t told = 0;
  page.printLines(lines, [&] {
    if (papplJobIsCanceled(job)) return false;
    if (const int32_t line = page.linesReceived() / 512 * 512; line > told) {
      told = line;
      papplJobSetMessage(job, "Printing page %u: line %d of %d", state->pageNumber, line, page.height());
    }
    return true;
  });
}

}  // namespace

bool endRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page) {
  (void)options, (void)device, (void)page;
  RasterJobState* state = rasterState(job);
  if (!state || !state->page) return false;
  return finishPage(job, *state);
}

bool endRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  (void)options, (void)device;
  if (!runsJob(job)) return false;
  std::unique_ptr<RasterJobState> state;
  {
    std::lock_guard lock(rasterStatesMutex);
    const auto found = rasterStates.find(job);
    if (found != rasterStates.end()) {
      state = std::move(found->second);
      rasterStates.erase(found);
    }
  }
  bool ok = false;
  if (state) {
    // PAPPL's image filter ends the job without ending a page it gave up on.
    finishPage(job, *state);
    ok = !state->failed;
    state.reset();
  }
  endJobRun(job);
  return ok;
}

bool printRasterFile(pappl_job_t* job, pappl_device_t* device, void* context) {
  (void)context;
  JobRun run(job);
  if (!run.owned()) return false;
  if (const auto why = takeSpoolProblem(job); !why.empty()) {
    papplJobSetMessage(job, "%s", why.c_str());
    papplJobSetReasons(job, PAPPL_JREASON_JOB_DATA_INSUFFICIENT, PAPPL_JREASON_NONE);
    return false;
  }
  const char* filename = papplJobGetFilename(job);
  const auto document = filename ? platform::openHostFile(filename, O_RDONLY, false) : nullptr;
  if (!document) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Cannot open the document: %s.", std::strerror(errno));
    return false;
  }
  RasterDocument raster(*document);
  cups_page_header2_t header;
  if (!raster.readHeader(header)) {
    papplJobSetMessage(job, "The document is not a PWG or Apple raster");
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The document is not a PWG or Apple raster.");
    return false;
  }
  const unsigned pages = header.cupsInteger[CUPS_RASTER_PWG_TotalPageCount];
  if (pages > 0) papplJobSetImpressions(job, static_cast<int>(pages));
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, pages, header.cupsBitsPerPixel > 8);
  bool ok = options && startRasterJob(job, options, device);
  unsigned page = 0;
  while (ok && !papplJobIsCanceled(job)) {
    ++page;
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Page %u raster data is %ux%ux%u.", page, header.cupsWidth, header.cupsHeight,
                header.cupsBitsPerPixel);
    // The page as it came: the start of the page refuses what the printers
    // cannot print before any of its lines is read (the size of a line
    // included).
    options->header = header;
    if (!startPage(job, options, page, true)) {
      ok = false;
      break;
    }
    printPageLines(job, *raster.lines(header));
    if (!endRasterPage(job, options, device, page)) {
      ok = false;
      break;
    }
    papplJobSetImpressionsCompleted(job, 1);
    if (!raster.readHeader(header)) break;
  }
  if (options) {
    // endRasterJob after every startRasterJob that went through.
    if (rasterState(job) && !endRasterJob(job, options, device)) ok = false;
    papplJobDeletePrintOptions(options);
  }
  if (pages == 0 && page > 0) papplJobSetImpressions(job, static_cast<int>(page));
  return ok && !papplJobIsCanceled(job);
}

bool printRawFile(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  (void)options;
  JobRun run(job);
  if (!run.owned()) return false;
  const char* filename = papplJobGetFilename(job);
  const auto document = filename ? platform::openHostFile(filename, O_RDONLY, false) : nullptr;
  if (!document) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Cannot open the document: %s.", std::strerror(errno));
    return false;
  }
  papplJobSetImpressions(job, 1);
  JobOutput output(job, device);
  std::vector<uint8_t> buffer(64 * 1024);
  for (;;) {
    if (papplJobIsCanceled(job)) break;
    const int32_t got = document->read(buffer.data(), static_cast<int32_t>(buffer.size()));
    if (got < 0) {
      papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Cannot read the document: %s.", document->failure().c_str());
      papplJobSetMessage(job, "The document could not be read");
      output.sink().close();
      return false;
    }
    if (got == 0) break;
    if (!output.sink().write(buffer.data(), static_cast<size_t>(got))) break;
  }
  if (!output.sink().close()) {
    reportOutputFailure(job, "The printer did not take all the data");
    return false;
  }
  papplJobSetImpressionsCompleted(job, 1);
  return true;
}

bool printTiffDocument(pappl_job_t* job, pappl_device_t* device, void* context) {
  (void)context;
  JobRun run(job);
  if (!run.owned()) return false;
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, true);
  if (!options) return false;
  auto jobSettings = jobContext(job, options);
  const int copies = options->copies;
  papplJobDeletePrintOptions(options);
  if (!jobSettings) return false;

  const char* filename = papplJobGetFilename(job);
  const auto image = filename ? platform::openHostFile(filename, O_RDONLY, false) : nullptr;
  if (!image) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Cannot open the document: %s.", std::strerror(errno));
    return false;
  }
  JobOutput output(job, device);
  TiffJobCallbacks callbacks;
  int32_t rows = 0;
  callbacks.stopRequested = [&] { return ++rows % 16 == 0 && papplJobIsCanceled(job); };
  callbacks.sheetDone = [&](int32_t sheet, int32_t sheets) {
    papplJobSetImpressions(job, sheets);
    papplJobSetImpressionsCompleted(job, 1);
    papplJobSetMessage(job, "Printed sheet %d of %d", sheet, sheets);
  };
  papplJobSetMessage(job, "Printing the TIFF");
  const auto result =
      printTiff(*image, jobSettings->settings, copies, jobSettings->colorTable, output.sink(), callbacks);
  using Outcome = TiffJobResult::Outcome;
  switch (result.outcome) {
    case Outcome::kPrinted: return true;
    case Outcome::kStopped:
      papplJobSetMessage(job, "Canceled: the sheet was ended with the printer's trailer");
      return true;
    case Outcome::kRefused:
      papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
      break;
    case Outcome::kOutputFailed: reportOutputFailure(job, result.message); return false;
  }
  papplJobSetMessage(job, "%s", result.message.c_str());
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s.", result.message.c_str());
  return false;
}

// Only writes a log entry, whatever actions are asked for. The message may be null, and then the
// separator is left out as well.
void identifyPrinter(pappl_printer_t* printer, pappl_identify_actions_t actions, const char* message) {
  (void)actions;
  papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Identify-Printer: the printer has no light, display or sound%s%s.",
                  message ? ": " : "", message ? message : "");
}

// Nothing is asked of the device and no reason is changed, so an offline flag set by the stall
// watch stays as it is.
bool updatePrinterStatus(pappl_printer_t* printer) {
  (void)printer;
  return true;
}

}  // namespace printerapp
