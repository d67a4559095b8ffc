#pragma once
// PDF and PostScript documents: Ghostscript renders each page to 8-bit
// CMYK at the job's resolution (its pamcmyk32 device, the pixels of the
// tiff32nc device Korvo's README renders with), and each page, less the
// printers' margins, is printed as Korvo prints a TIFF of those pixels: one
// converter job a page, one pixel a dot. Pages come at the document's own
// size (on the roll a page is as long as the document's page) unless the
// job names a page size, which they are fitted to; a page wider than the
// paper is turned a quarter when that makes it fit, else shrunk to the
// paper's width (or refused when the job asks for no scaling). Copies are
// whole documents (or pages, uncollated) one after another; page ranges
// pick pages.
#include <cstdint>
#include <functional>
#include <string>

#include "converter/halftone/color_table.h"
#include "converter/printer/output_channel.h"
#include "printerapp/print_settings.h"

namespace printerapp {

struct PdfJobRequest {
  std::string path;        // the document
  PrintSettings settings;  // its resolution is the resolution rendered at
  halftone::ColorTable colorTable = halftone::ColorTable::identity();
  int32_t firstPage = 1, lastPage = INT32_MAX;
  int32_t copies = 1;
  bool collated = true;    // copies as whole documents, else each page its copies
  bool fitToPaper = true;  // pages may be turned or shrunk to fit (print-scaling not "none")
  // The page size to fit each page to, in hundredths of a millimetre; 0:
  // each page at its own size.
  int32_t pageWidth = 0, pageLength = 0;
};

struct PdfJobResult {
  enum class Outcome {
    kPrinted,       // every page whole
    kStopped,       // stopped between rows: the page so far, then the trailer
    kRefused,       // a page the printers cannot print; the pages before it printed
    kUnreadable,    // Ghostscript could not read the document
    kNoRenderer,    // Ghostscript is not there
    kOutputFailed,  // some data did not reach the printer
  };
  Outcome outcome = Outcome::kPrinted;
  std::string message;  // why, for the job's message ("" when printed)
  int32_t pagesPrinted = 0;
  std::string notes;  // pages turned or shrunk, for the job's message
};

struct PdfJobCallbacks {
  // Asked between rows and while Ghostscript works; true ends the job.
  std::function<bool()> stopRequested;
  // Before a page: its number in the document and the copy (from 1).
  std::function<void(int32_t page, int32_t copy)> pageStarted;
  // After each page printed whole.
  std::function<void(int32_t pagesPrinted)> pageDone;
};

// Prints the document to `sink` (closed at the end).
PdfJobResult printPdf(const PdfJobRequest& request, printer::ByteSink& sink, const PdfJobCallbacks& callbacks);

}  // namespace printerapp
