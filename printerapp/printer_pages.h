#pragma once
// The printers' own web pages, in place of PAPPL's where these printers
// need more, and the one PAPPL lacks:
//   /<printer>/supplies  the four inks (whose levels the printers do not report)
//   /<printer>/jobs      every job with its reason and message, cancel, hold, release
//   /<printer>/media     the roll's width and paper, the sheet feed's size (both kept)
//   /<printer>/printing  the printing defaults, gamma and brightness checked
#include <pappl/pappl.h>

namespace printerapp {

// Adds the printer's pages; called when the printer is made, before PAPPL
// adds its own at the same paths (which then leaves them).
void addPrinterPages(pappl_printer_t* printer);

}  // namespace printerapp
