#pragma once
// What a job's attributes and its printer's driver data make of the
// settings that PAPPL's print options do not give as these printers need
// them: the resolution, which follows only printer-resolution (the
// quality repeats rows and never changes a print's size), the width of
// the paper the job prints on, and whether the job names its page size.
#include <pappl/pappl.h>

#include <cstdint>

namespace printerapp {

// The job's printer-resolution, else the printer's default resolution.
int16_t jobResolution(pappl_job_t* job, const pappl_pr_options_t* options);
// The width of the paper loaded where the job prints: the ready media of
// the job's media source (the roll unless it names another).
int32_t jobPaperWidth(pappl_job_t* job, const pappl_pr_options_t* options);
// Whether the job names a page size (media or media-col's size); a job
// that does not prints each page at the document's own size.
bool jobNamesPageSize(pappl_job_t* job);

// Whether the page header a raster job's page comes with is PAPPL's own
// (the page the job's options make) instead of the client's: PAPPL 1.3.1
// keeps its own for a page of fewer than 8 bits a pixel and hands the
// client's lines on under it.
bool isFrameworkRasterHeader(pappl_job_t* job, const pappl_pr_options_t* options);

}  // namespace printerapp
