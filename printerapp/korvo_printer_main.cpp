// korvo-printer: the HP DesignJet 650C and the Encad NovaJet as IPP
// Everywhere printers, on PAPPL and the converter's libraries.
#include "printerapp/server.h"

int main(int argc, char* argv[]) { return printerapp::printerApplicationMain(argc, argv, KORVO_VERSION); }
