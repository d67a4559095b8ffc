#include "printerapp/document_filters.h"

#include <climits>
#include <cstring>
#include <string>

#include "printerapp/device_sink.h"
#include "printerapp/job_context.h"
#include "printerapp/job_options.h"
#include "printerapp/pdf_job.h"
#include "printerapp/printer_app.h"

namespace printerapp {
namespace {

bool collatedCopies(pappl_job_t* job) {
  ipp_attribute_t* handling = papplJobGetAttribute(job, "multiple-document-handling");
  const char* value = handling ? ippGetString(handling, 0, nullptr) : nullptr;
  return !value || std::strcmp(value, "separate-documents-uncollated-copies");
}

}  // namespace

bool printPdfDocument(pappl_job_t* job, pappl_device_t* device, void* context) {
  (void)context;
  const char* filename = papplJobGetFilename(job);
  if (!filename) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The job has no document file.");
    return false;
  }
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 0, true);
  if (!options) return false;
  auto shared = jobContext(job, options);
  PdfJobRequest request;
  request.path = filename;
  if (shared) {
    request.settings = shared->settings;
    request.colorTable = shared->colorTable;
  }
  request.firstPage = static_cast<int32_t>(std::min<unsigned>(options->first_page, INT32_MAX));
  request.lastPage = static_cast<int32_t>(std::min<unsigned>(options->last_page, INT32_MAX));
  request.copies = std::max(options->copies, 1);
  request.collated = collatedCopies(job);
  request.fitToPaper = options->print_scaling != PAPPL_SCALING_NONE;
  if (jobNamesPageSize(job)) {
    request.pageWidth = options->media.size_width;
    request.pageLength = options->media.size_length;
  }
  papplJobDeletePrintOptions(options);
  if (!shared) return false;

  auto writes = printerApp().stalls.watch(papplJobGetPrinter(job), job);
  DeviceSink sink(device, *writes);
  PdfJobCallbacks callbacks;
  callbacks.stopRequested = [job] { return papplJobIsCanceled(job); };
  callbacks.pageStarted = [job, &request](int32_t page, int32_t copy) {
    if (request.copies > 1) papplJobSetMessage(job, "Printing page %d, copy %d of %d", page, copy, request.copies);
    else papplJobSetMessage(job, "Printing page %d", page);
  };
  callbacks.pageDone = [job](int32_t printed) {
    papplJobSetImpressions(job, printed);
    papplJobSetImpressionsCompleted(job, 1);
  };
  papplJobSetMessage(job, "Rendering the document");
  const PdfJobResult result = printPdf(request, sink, callbacks);
  printerApp().stalls.forget(writes);

  using Outcome = PdfJobResult::Outcome;
  switch (result.outcome) {
    case Outcome::kPrinted:
      if (!result.notes.empty()) {
        papplJobSetMessage(job, "Printed %d pages; %s", result.pagesPrinted, result.notes.c_str());
        papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Printed %d pages; %s.", result.pagesPrinted, result.notes.c_str());
      }
      return true;
    case Outcome::kStopped:
      papplJobSetMessage(job, "Canceled: the page was ended with the printer's trailer");
      return true;
    case Outcome::kRefused:
    case Outcome::kNoRenderer:
      papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
      break;
    case Outcome::kUnreadable: papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE); break;
    case Outcome::kOutputFailed: break;
  }
  papplJobSetMessage(job, "%s", result.message.c_str());
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s.", result.message.c_str());
  return false;
}

}  // namespace printerapp
