/*
 * Answers questions about a job by looking at which attributes it really carries, and falls back
 * on the printer's driver data where it carries none. PAPPL's filled-in options alone do not tell
 * a client's choice from a default.
 */
#include "printerapp/job_options.h"

#include <cstring>

namespace printerapp {

int16_t jobResolution(pappl_job_t* job, const pappl_pr_options_t* options) {
  if (papplJobGetAttribute(job, "printer-resolution")) return static_cast<int16_t>(options->printer_resolution[0]);
  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(papplJobGetPrinter(job), &data);
  return static_cast<int16_t>(data.x_default);
}

int32_t jobPaperWidth(pappl_job_t* job, const pappl_pr_options_t* options) {
  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(papplJobGetPrinter(job), &data);
  // The ready media share their index with the sources, so the first source of the same name gives
  // the width. When none matches, the first ready media counts.
  for (int i = 0; i < data.num_source && i < PAPPL_MAX_SOURCE; ++i)
    if (data.source[i] && !std::strcmp(data.source[i], options->media.source)) return data.media_ready[i].size_width;
  return data.media_ready[0].size_width;
}

bool jobNamesPageSize(pappl_job_t* job) {
  if (papplJobGetAttribute(job, "media")) return true;
  ipp_attribute_t* col = papplJobGetAttribute(job, "media-col");
  // A media-col may name only a source or a type; that is no page size, so the members are looked
  // at too.
  if (!col) return false;
  ipp_t* members = ippGetCollection(col, 0);
  return ippFindAttribute(members, "media-size", IPP_TAG_ZERO) ||
         ippFindAttribute(members, "media-size-name", IPP_TAG_ZERO);
}

bool isFrameworkRasterHeader(pappl_job_t* job, const pappl_pr_options_t* options) {
  const char* format = papplJobGetFormat(job);
  if (!format || (std::strcmp(format, "image/pwg-raster") && std::strcmp(format, "image/urf"))) return false;
  // The options of a page of fewer than 8 bits a pixel: not in colour.
  pappl_pr_options_t* own = papplJobCreatePrintOptions(job, static_cast<unsigned>(papplJobGetImpressions(job)), false);
  // Without options to compare with, the header counts as the client's.
  if (!own) return false;
  const bool same = !std::memcmp(&own->header, &options->header, sizeof own->header);
  papplJobDeletePrintOptions(own);
  return same;
}

}  // namespace printerapp
