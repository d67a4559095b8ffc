#pragma once
// The MIME filters of the documents the application renders itself: PDF
// and PostScript (by Ghostscript), PNG and JPEG. Each is registered for
// its format to the printers' PCL, so that PAPPL finds it before its own
// filter to PWG raster.
#include <pappl/pappl.h>

namespace printerapp {

// application/pdf and application/postscript.
bool printPdfDocument(pappl_job_t* job, pappl_device_t* device, void* context);

// image/png and image/jpeg: the picture read and checked here, then placed
// on the page by PAPPL (papplJobFilterImage), which prints its copies. On
// the roll, a job that names no page size gets a page as long as the
// picture it prints.
bool printImageDocument(pappl_job_t* job, pappl_device_t* device, void* context);

}  // namespace printerapp
