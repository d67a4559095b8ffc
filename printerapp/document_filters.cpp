/*
 * Takes a job's document to its device in one call per job, along one of two paths. A picture is
 * decoded whole, given a page by placeOnPage and handed to PAPPL, which calls the driver's raster
 * callbacks. A PDF or PostScript job is turned into a request that printPdf renders into the sink
 * of a JobOutput. Both paths first take the job's run and stop if they do not own it, and both
 * free the print options they create. A false return means the job failed.
 */
#include "printerapp/document_filters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "printerapp/drivers.h"
#include "printerapp/image_job.h"
#include "printerapp/job_context.h"
#include "printerapp/job_options.h"
#include "printerapp/job_output.h"
#include "printerapp/job_runs.h"
#include "printerapp/pdf_job.h"

namespace printerapp {
namespace {

// True unless the job asks for uncollated copies by name; a missing attribute, or one that holds
// no string, counts as collated.
bool collatedCopies(pappl_job_t* job) {
  ipp_attribute_t* handling = papplJobGetAttribute(job, "multiple-document-handling");
  const char* value = handling ? ippGetString(handling, 0, nullptr) : nullptr;
  return !value || std::strcmp(value, "separate-documents-uncollated-copies");
}

// The page the picture is printed on: on the roll, unless the job names a
// page size, as long as the picture prints (at its resolution, or shrunk
// to the roll's printable width as the scaling asks). The page's raster is
// at the job's resolution.
void placeOnPage(pappl_job_t* job, pappl_pr_options_t* options, const DecodedImage& image) {
  const int16_t resolution = jobResolution(job, options);
  options->printer_resolution[0] = options->printer_resolution[1] = resolution;
  pappl_media_col_t& media = options->media;
  if (!jobNamesPageSize(job) && !std::strcmp(media.source, "main-roll")) {
    // The page is as wide as the roll loaded (the printer's default page
    // may be a narrower sheet that fits it).
    media.size_width = jobPaperWidth(job, options);
    // Media sizes are in hundredths of a millimetre, so the printable width is brought to inches
    // here, to be compared with pixels divided by ppi.
    const double across = (media.size_width - media.left_margin - media.right_margin) / double{kHundredthsPerInch};
    const int ppi = image.ppi > 0 ? image.ppi : 200;
    double width = static_cast<double>(image.width) / ppi, height = static_cast<double>(image.height) / ppi;
    // Fit and fill always scale to the printable width, none never does, and the other modes do so
    // only for a picture that has no resolution or is too wide. With 35 inches printable, 7000
    // pixels at 200 ppi are exactly 35 inches and keep their size.
    const bool fitting = options->print_scaling == PAPPL_SCALING_FIT || options->print_scaling == PAPPL_SCALING_FILL ||
                         (options->print_scaling != PAPPL_SCALING_NONE && (image.ppi <= 0 || width > across));
    // The height must be scaled before the width is overwritten: 50 x 20 inches on 35 printable
    // inches gives 20 * 35 / 50 = 14 inches.
    if (fitting) height *= across / width, width = across;
    const double inches = std::min(height + (media.top_margin + media.bottom_margin) / double{kHundredthsPerInch},
                                   double{kRollLengthInches});
    // A dot more, so that the picture's rounding never makes it too long.
    media.size_length = static_cast<int>(std::ceil(inches * kHundredthsPerInch)) + kHundredthsPerInch / resolution;
    // The name has to follow the new dimensions, because the raster header below is built from it
    // too.
    if (const pwg_media_t* size = pwgMediaForSize(media.size_width, media.size_length))
      papplCopyString(media.size_name, size->pwg, sizeof media.size_name);
  }
  // Filled from the options' own figures, so a page cut to the picture's length keeps that length
  // in the header. A width of 21590 at 300 dpi becomes 2550 pixels there.
  pwg_media_t size{};
  size.pwg = media.size_name;
  size.width = media.size_width;
  size.length = media.size_length;
  const char* type = options->header.cupsColorSpace == CUPS_CSPACE_SW ? "sgray_8" : "srgb_8";
  cupsRasterInitPWGHeader(&options->header, &size, type, resolution, resolution, "one-sided", "normal");
}

}  // namespace

bool printImageDocument(pappl_job_t* job, pappl_device_t* device, void* context) {
  (void)context;
  // The picture is read only by the thread that prints the job.
  JobRun run(job);
  if (!run.owned()) return false;
  const char* filename = papplJobGetFilename(job);
  const char* format = papplJobGetFormat(job);
  if (!filename || !format) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The job has no document file.");
    return false;
  }
  ImageLimits limits;
  int maxWidth = 0, maxHeight = 0;
  limits.maxBytes = papplSystemGetMaxImageSize(papplPrinterGetSystem(papplJobGetPrinter(job)), &maxWidth, &maxHeight);
  // A system limit of zero leaves the value that ImageLimits starts with.
  if (maxWidth > 0) limits.maxWidth = maxWidth;
  if (maxHeight > 0) limits.maxHeight = maxHeight;
  std::string why;
  // Whatever is not image/png is decoded as JPEG, so a third format would need its own case here.
  const auto image =
      decodeImage(filename, std::strcmp(format, "image/png") ? ImageKind::kJpeg : ImageKind::kPng, limits, why);
  if (!image) {
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
    papplJobSetMessage(job, "%s", why.c_str());
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s.", why.c_str());
    return false;
  }
  papplLogJob(
      job, PAPPL_LOGLEVEL_INFO, "Picture of %d x %d pixels at %d ppi%s.", image->width, image->height, image->ppi,
      image->reduction > 1 ? (", 1 pixel in " + std::to_string(image->reduction) + " kept each way").c_str() : "");
  // Colour is asked for only when the picture has three channels; placeOnPage then reads the
  // colour space set here to choose between sgray_8 and srgb_8.
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, image->depth == 3);
  if (!options) return false;
  placeOnPage(job, options, *image);
  const bool printed = papplJobFilterImage(job, device, options, image->pixels.data(), image->width, image->height,
                                           image->depth, image->ppi, false);
  papplJobDeletePrintOptions(options);
  return printed;
}

bool printPdfDocument(pappl_job_t* job, pappl_device_t* device, void* context) {
  (void)context;
  JobRun run(job);
  if (!run.owned()) return false;
  const char* filename = papplJobGetFilename(job);
  if (!filename) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The job has no document file.");
    return false;
  }
  // The number of pages is not known before rendering, hence the 0.
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 0, true);
  if (!options) return false;
  auto shared = jobContext(job, options);
  PdfJobRequest request;
  request.path = filename;
  if (shared) {
    request.settings = shared->settings;
    request.colorTable = shared->colorTable;
  }
  // The options hold unsigned page numbers. They are capped before the cast, since 4294967295
  // would otherwise become -1.
  request.firstPage = static_cast<int32_t>(std::min<unsigned>(options->first_page, INT32_MAX));
  request.lastPage = static_cast<int32_t>(std::min<unsigned>(options->last_page, INT32_MAX));
  request.copies = std::max(options->copies, 1);
  request.collated = collatedCopies(job);
  request.fitToPaper = options->print_scaling != PAPPL_SCALING_NONE;
  // Without a named size the request keeps its initial page size, and the printer's default page
  // is not passed on as if the job had chosen it.
  if (jobNamesPageSize(job)) {
    request.pageWidth = options->media.size_width;
    request.pageLength = options->media.size_length;
  }
  // The request has copied what it needs by now, and freeing the options before the check on the
  // shared context covers both ways out.
  papplJobDeletePrintOptions(options);
  if (!shared) return false;

  JobOutput output(job, device);
  PdfJobCallbacks callbacks;
  callbacks.stopRequested = [job] { return papplJobIsCanceled(job); };
  // The request is captured by reference, so it has to live until printPdf returns.
  callbacks.pageStarted = [job, &request](int32_t page, int32_t copy) {
    if (request.copies > 1) papplJobSetMessage(job, "Printing page %d, copy %d of %d", page, copy, request.copies);
    else papplJobSetMessage(job, "Printing page %d", page);
  };
  // The total is set to the pages printed so far, while the completed count takes an increment,
  // hence 1 for each page.
  callbacks.pageDone = [job](int32_t printed) {
    papplJobSetImpressions(job, printed);
    papplJobSetImpressionsCompleted(job, 1);
  };
  papplJobSetMessage(job, "Rendering the document");
  const PdfJobResult result = printPdf(request, output.sink(), callbacks);

  using Outcome = PdfJobResult::Outcome;
  switch (result.outcome) {
    case Outcome::kPrinted:
      if (!result.notes.empty()) {
        papplJobSetMessage(job, "Printed %d pages; %s", result.pagesPrinted, result.notes.c_str());
        papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Printed %d pages; %s.", result.pagesPrinted, result.notes.c_str());
      }
      return true;
    // Cancelling is not a failure here: the result is true and no error reason is set.
    case Outcome::kStopped:
      papplJobSetMessage(job, "Canceled: the page was ended with the printer's trailer");
      return true;
    case Outcome::kRefused:
    case Outcome::kNoRenderer:
      papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
      break;
    case Outcome::kUnreadable: papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE); break;
    // Returns at once, so the common ending below does not set the job's message a second time.
    case Outcome::kOutputFailed: reportOutputFailure(job, result.message); return false;
  }
  papplJobSetMessage(job, "%s", result.message.c_str());
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s.", result.message.c_str());
  return false;
}

}  // namespace printerapp
