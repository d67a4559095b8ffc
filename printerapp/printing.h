#pragma once
// The printing callbacks of both drivers: raster pages (PWG and Apple
// raster from clients, PNG and JPEG through PAPPL's image filter), the
// native CMYK TIFF, and printer-ready PCL passed through as it is. Each
// job's data go to its device through a JobOutput (job_output.h).
#include <pappl/pappl.h>

namespace printerapp {

// Each page is one converter job: header at the start of the page, one
// output row per computed line as the lines arrive, trailer at its end. A
// page cut short (the client went away, the raster held fewer lines than
// its header said) or cancelled ends with the rows sent so far and the
// trailer; the job is then aborted (or canceled), never completed.
bool startRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool startRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool writeRasterLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
                     const unsigned char* line);
bool endRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool endRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

// A document already in the printer's language (application/vnd.hp-pcl),
// copied to the device.
bool printRawFile(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

// The MIME filter of image/tiff: the TIFF printed as Korvo prints it.
bool printTiffDocument(pappl_job_t* job, pappl_device_t* device, void* context);

// The MIME filter of image/pwg-raster and image/urf: the spooled raster
// (raster_spool.h) printed page by page through the raster callbacks
// above, each page checked before any of its lines is read.
bool printRasterFile(pappl_job_t* job, pappl_device_t* device, void* context);

// The printers have no light, display or sound: identification is logged.
void identifyPrinter(pappl_printer_t* printer, pappl_identify_actions_t actions, const char* message);
// Nothing to ask the printer: the state comes from the jobs' writes.
bool updatePrinterStatus(pappl_printer_t* printer);

}  // namespace printerapp
