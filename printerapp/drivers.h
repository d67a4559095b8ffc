#pragma once
// The printers as PAPPL drivers: the HP DesignJet 650C and the Encad
// NovaJet in its 36-, 50- and 60-inch widths. What each offers over IPP
// (resolutions, media with the real hardware margins, the loaded roll and
// sheet, colour modes, qualities, the four inks, the vendor attributes for
// gamma, brightness and the colour table) and the callbacks that print.
#include <pappl/pappl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "converter/printer/printer_family.h"

namespace printerapp {

// A driver: a printer family in one width. Its name is the family's driver
// name, with "_50" or "_60" for the wider NovaJets.
struct PrinterDriver {
  const printer::PrinterFamily* family;
  int widthInches;  // the widest paper the printer takes
  std::string name;
  std::string makeAndModel;
};

// The drivers, in the order `korvo-printer drivers` lists them, and their
// table for PAPPL.
const std::vector<PrinterDriver>& printerDrivers();
pappl_pr_driver_t* papplDrivers();
int papplDriverCount();

// Vendor attributes of every printer (with their -default and, for the
// colour table, -supported values): gamma and brightness as text read
// like Korvo's /G and /B, and the colour table by name ("none" or a table
// of the library).
constexpr const char* kGammaAttribute = "korvo-gamma";
constexpr const char* kBrightnessAttribute = "korvo-brightness";
constexpr const char* kColorTableAttribute = "korvo-color-table";

// Roll paper from 2 x 2 inches up to the printer's width, 150 feet long:
// no page is longer.
constexpr int kRollLengthInches = 1800;
// The media types, the first the default.
inline constexpr const char* kMediaTypes[] = {"stationery", "photographic"};
// Whether a size name is a sheet (not the roll, nor a page on it).
inline bool isSheetSize(const std::string& size) { return size.rfind("roll_", 0) && size.rfind("oe_roll-page", 0); }

// PAPPL's driver callback: fills every field of the driver data.
bool fillDriverData(pappl_system_t* system, const char* driverName, const char* deviceUri, const char* deviceId,
                    pappl_pr_driver_data_t* data, ipp_t** attributes, void* context);
// PAPPL's auto-add callback: the driver for a device's IEEE-1284 ID, if any.
const char* driverForDevice(const char* deviceInfo, const char* deviceUri, const char* deviceId, void* context);

// The driver and the family a printer was made with (nullptr for none of ours).
const PrinterDriver* driverOf(pappl_printer_t* printer);
const printer::PrinterFamily* familyOf(pappl_printer_t* printer);

// What a printer shows and keeps beside its driver data, once it exists:
// its four inks (whose levels the printers do not report).
void setUpPrinter(pappl_printer_t* printer);
// A printer's loaded media and default page as its state kept them, made
// what these printers are: the margins theirs, the roll a roll (a state
// from before may hold the roll as a sheet without margins).
void correctLoadedMedia(pappl_printer_t* printer);

// The driver attributes the printer has now, with `tables` as the colour
// tables to offer (the -default values kept), for papplPrinterSetDriverData.
ipp_t* vendorAttributes(pappl_printer_t* printer, const std::vector<std::string>& tables);
// Offers the library's present tables on every printer.
void refreshColorTableChoices(pappl_system_t* system);

// The names of the sizes a printer of that width takes, its loaded roll
// and the page a client gets on it by default.
std::vector<std::string> mediaSizes(int widthInches);
std::string rollName(int32_t rollWidth);
std::string defaultPageName(int32_t rollWidth);
// Media of a size in a source, with the printers' margins (type "" for stationery).
pappl_media_col_t mediaCol(const char* source, const std::string& size, const char* type = "");
// The page a client gets by default on a roll this wide: of the roll's
// width, 48 inches long, on a roll of the printer's width, else the widest
// sheet size that fits the roll.
pappl_media_col_t rollPage(const PrinterDriver& driver, int32_t rollWidth, const char* type = "");
// The default page follows its source: the sheet loaded in the manual
// feed, else the roll's page (rollPage) of the roll loaded; `ready` is the
// roll, then the sheet.
pappl_media_col_t defaultPageFor(const PrinterDriver& driver, const pappl_media_col_t (&ready)[2], const char* source);

}  // namespace printerapp
