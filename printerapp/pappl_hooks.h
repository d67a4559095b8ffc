#pragma once
// Where the program stands in front of PAPPL 1.3.1's own functions and of
// libcups's collection counting (see pappl_hooks.cpp for each and why). libpappl calls its internal functions
// through the dynamic linker, so a function of the same name that the
// program exports is the one it calls; the program then calls PAPPL's.
#include <pappl/pappl.h>

#include <string>
#include <vector>

namespace printerapp {

// A hook and whether it is in place; where not, what PAPPL does instead.
struct HookState {
  std::string name;
  bool inPlace;
  std::string without;
};
// Finds PAPPL's functions behind the hooks and says which are in place;
// call once before the server runs.
std::vector<HookState> engagePapplHooks();

// Asks PAPPL to start the printer's next pending job, if it has one and
// none is printing (after a restart, nothing else would).
void checkPrinterJobs(pappl_printer_t* printer);

// Adds PAPPL's network and USB device schemes (the file scheme is the
// program's own, file_devices.h); false where PAPPL does not let the
// program add them.
bool addPapplDeviceSchemes();

}  // namespace printerapp
