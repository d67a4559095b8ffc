#pragma once
// The MIME filters of the documents the application renders itself: PDF
// and PostScript (by Ghostscript), PNG and JPEG. Each is registered for
// its format to the printers' PCL, so that PAPPL finds it before its own
// filter to PWG raster.
#include <pappl/pappl.h>

namespace printerapp {

// application/pdf and application/postscript.
bool printPdfDocument(pappl_job_t* job, pappl_device_t* device, void* context);

}  // namespace printerapp
