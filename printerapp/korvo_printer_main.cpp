// korvo-printer: the HP DesignJet 650C and the Encad NovaJet as IPP
// Everywhere printers, on PAPPL and the converter's libraries.
#include <string>

#include "helpers/host_options.h"
#include "printerapp/server.h"

#if defined(__SANITIZE_ADDRESS__)
// In the sanitizer build: PAPPL's main loop and libcups keep some of what
// they allocate until the end (the command line's options, per-thread
// data); leaks of our own are still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libpappl.so\nleak:libcups.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

int main(int argc, char* argv[]) {
  static const std::string version(helpers::programVersion());
  return printerapp::printerApplicationMain(argc, argv, version.c_str());
}
