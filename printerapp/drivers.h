#pragma once
// The two printer families as PAPPL drivers: what each printer offers over
// IPP (resolutions, media, colour modes, qualities, the vendor attributes
// for gamma, brightness and the colour table) and the callbacks that print.
#include <pappl/pappl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "converter/printer/printer_family.h"

namespace printerapp {

// The drivers, in the order `korvo-printer drivers` lists them.
extern pappl_pr_driver_t kPrinterDrivers[];
extern const int kPrinterDriverCount;

// Vendor attributes of every printer (with their -default and, for the
// colour table, -supported values): gamma and brightness as text read
// like Korvo's /G and /B, and the colour table by name ("none" or a table
// of the library).
constexpr const char* kGammaAttribute = "korvo-gamma";
constexpr const char* kBrightnessAttribute = "korvo-brightness";
constexpr const char* kColorTableAttribute = "korvo-color-table";

// PAPPL's driver callback: fills every field of the driver data.
bool fillDriverData(pappl_system_t* system, const char* driverName, const char* deviceUri, const char* deviceId,
                    pappl_pr_driver_data_t* data, ipp_t** attributes, void* context);
// PAPPL's auto-add callback: the driver for a device's IEEE-1284 ID, if any.
const char* driverForDevice(const char* deviceInfo, const char* deviceUri, const char* deviceId, void* context);

// The family a printer was made with (nullptr for none of ours).
const printer::PrinterFamily* familyOf(pappl_printer_t* printer);

// The vendor attributes the printer has now, with `tables` as the colour
// tables to offer (the -default values kept), for papplPrinterSetDriverData.
ipp_t* vendorAttributes(pappl_printer_t* printer, const std::vector<std::string>& tables);
// Offers the library's present tables on every printer.
void refreshColorTableChoices(pappl_system_t* system);

}  // namespace printerapp
