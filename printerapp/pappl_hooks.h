#pragma once
// Where the program stands in front of PAPPL 1.3.1's own functions and of
// libcups's collection counting (see pappl_hooks.cpp for each and why). libpappl calls its internal functions
// through the dynamic linker, so a function of the same name that the
// program exports is the one it calls; the program then calls PAPPL's.
#include <pappl/pappl.h>

#include <string>

namespace printerapp {

// Finds PAPPL's functions behind the hooks and says which hooks are in
// place (one line per hook, for the log); call once before the server runs.
std::string engagePapplHooks();

// Asks PAPPL to start the printer's next pending job, if it has one and
// none is printing (after a restart, nothing else would).
void checkPrinterJobs(pappl_printer_t* printer);

// Adds PAPPL's network and USB device schemes (the file scheme is the
// program's own, file_devices.h); false where PAPPL does not let the
// program add them.
bool addPapplDeviceSchemes();

}  // namespace printerapp
