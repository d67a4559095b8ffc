#include "printerapp/drivers.h"

#include <cstring>

#include "printerapp/color_table_library.h"
#include "printerapp/printer_app.h"
#include "printerapp/printing.h"

namespace printerapp {
namespace {

// The family of a driver name (nullptr for none of ours).
const printer::PrinterFamily* familyNamed(const char* driverName) {
  if (!driverName) return nullptr;
  for (const auto& family : printer::printerFamilies())
    if (!std::strcmp(family.driverName, driverName)) return &family;
  return nullptr;
}

// Sheets of both printers (up to the 36-inch paper width) and roll paper
// of any size from 2 x 2 inches up to 36 inches wide and 150 feet long.
// clang-format off
const char* const kMedia[] = {
    "na_letter_8.5x11in",    "na_ledger_11x17in",    "na_c_17x22in",        "na_d_22x34in",
    "na_e_34x44in",          "na_arch-a_9x12in",     "na_arch-b_12x18in",   "na_arch-c_18x24in",
    "na_arch-d_24x36in",     "na_arch-e_36x48in",    "iso_a4_210x297mm",    "iso_a3_297x420mm",
    "iso_a2_420x594mm",      "iso_a1_594x841mm",     "iso_a0_841x1189mm",   "iso_b1_707x1000mm",
    "roll_min_2x2in",        "roll_max_36x1800in",
};
// clang-format on

// The roll is loaded with 36-inch paper, the sheet feed with ARCH D.
struct ReadyMedia {
  const char* source;
  const char* size;
};
const ReadyMedia kReadyMedia[] = {{"main-roll", "na_arch-e_36x48in"}, {"manual", "na_arch-d_24x36in"}};

const char* const kMediaTypes[] = {"stationery", "photographic"};

const char* const kVendorAttributes[] = {kGammaAttribute, kBrightnessAttribute, kColorTableAttribute};

pappl_media_col_t readyMedia(const ReadyMedia& ready) {
  pappl_media_col_t media;
  std::memset(&media, 0, sizeof media);
  papplCopyString(media.size_name, ready.size, sizeof media.size_name);
  papplCopyString(media.source, ready.source, sizeof media.source);
  papplCopyString(media.type, kMediaTypes[0], sizeof media.type);
  if (const pwg_media_t* pwg = pwgMediaForPWG(ready.size)) {
    media.size_width = pwg->width;
    media.size_length = pwg->length;
  }
  // The page is the printer's raster: no margins (the printer keeps its own).
  media.bottom_margin = media.left_margin = media.right_margin = media.top_margin = 0;
  media.left_offset = media.top_offset = 0;
  media.tracking = 0;
  return media;
}

// The colour table's choices: none, then the library's tables.
void addColorTableChoices(ipp_t* attributes, const std::vector<std::string>& tables) {
  std::vector<const char*> values{kNoColorTable.data()};
  for (const auto& name : tables) values.push_back(name.c_str());
  ippAddStrings(attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "korvo-color-table-supported",
                static_cast<int>(values.size()), nullptr, values.data());
}

std::string defaultName(const char* attribute) { return std::string(attribute) + "-default"; }

}  // namespace

namespace {

pappl_pr_driver_t driverOf(const printer::PrinterFamily& family) {
  return {family.driverName, family.makeAndModel, family.deviceId, nullptr};
}

}  // namespace

pappl_pr_driver_t kPrinterDrivers[] = {driverOf(printer::printerFamilies()[0]),
                                       driverOf(printer::printerFamilies()[1])};
const int kPrinterDriverCount = static_cast<int>(sizeof kPrinterDrivers / sizeof kPrinterDrivers[0]);

const printer::PrinterFamily* familyOf(pappl_printer_t* printer) {
  return familyNamed(papplPrinterGetDriverName(printer));
}

bool fillDriverData(pappl_system_t* system, const char* driverName, const char* deviceUri, const char* deviceId,
                    pappl_pr_driver_data_t* data, ipp_t** attributes, void* context) {
  (void)system, (void)deviceUri, (void)deviceId, (void)context;
  const printer::PrinterFamily* family = familyNamed(driverName);
  if (!family) return false;

  // PAPPL hands the data initialised (its dither matrices included); every
  // other field is set here, so none is left to chance when a job's
  // options are worked out.
  data->extension = const_cast<printer::PrinterFamily*>(family);
  data->delete_cb = nullptr;
  data->identify_cb = identifyPrinter;
  data->printfile_cb = printRawFile;
  data->rendjob_cb = endRasterJob;
  data->rendpage_cb = endRasterPage;
  data->rstartjob_cb = startRasterJob;
  data->rstartpage_cb = startRasterPage;
  data->rwriteline_cb = writeRasterLine;
  data->status_cb = updatePrinterStatus;
  data->testpage_cb = nullptr;

  data->format = "application/vnd.hp-pcl";
  papplCopyString(data->make_and_model, family->makeAndModel, sizeof data->make_and_model);
  data->ppm = 1;
  data->ppm_color = 1;
  std::memset(data->icons, 0, sizeof data->icons);
  data->kind = PAPPL_KIND_DOCUMENT | PAPPL_KIND_LARGE_FORMAT | PAPPL_KIND_PHOTO | PAPPL_KIND_ROLL;
  data->has_supplies = false;
  data->input_face_up = false;
  data->output_face_up = true;
  data->orient_default = IPP_ORIENT_NONE;
  data->color_supported = PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_COLOR | PAPPL_COLOR_MODE_MONOCHROME;
  data->color_default = PAPPL_COLOR_MODE_COLOR;
  data->content_default = PAPPL_CONTENT_AUTO;
  // High quality computes every row, as Korvo does by default.
  data->quality_default = IPP_QUALITY_HIGH;
  data->scaling_default = PAPPL_SCALING_AUTO_FIT;
  data->raster_types = PAPPL_PWG_RASTER_TYPE_CMYK_8 | PAPPL_PWG_RASTER_TYPE_SGRAY_8 | PAPPL_PWG_RASTER_TYPE_SRGB_8;
  data->force_raster_type = PAPPL_PWG_RASTER_TYPE_NONE;
  data->duplex = PAPPL_DUPLEX_NONE;
  data->sides_supported = PAPPL_SIDES_ONE_SIDED;
  data->sides_default = PAPPL_SIDES_ONE_SIDED;
  data->finishings = PAPPL_FINISHINGS_NONE;

  // Draft, normal and high pick these in turn when a job names no resolution.
  const int resolutions[] = {75, 150, 300};
  data->num_resolution = 3;
  for (int i = 0; i < PAPPL_MAX_RESOLUTION; ++i)
    data->x_resolution[i] = data->y_resolution[i] = i < 3 ? resolutions[i] : 0;
  data->x_default = data->y_default = 300;

  data->borderless = false;
  data->left_right = 0;
  data->bottom_top = 0;
  data->num_media = static_cast<int>(sizeof kMedia / sizeof kMedia[0]);
  for (int i = 0; i < PAPPL_MAX_MEDIA; ++i) data->media[i] = i < data->num_media ? kMedia[i] : nullptr;
  data->num_source = static_cast<int>(sizeof kReadyMedia / sizeof kReadyMedia[0]);
  std::memset(data->media_ready, 0, sizeof data->media_ready);
  for (int i = 0; i < PAPPL_MAX_SOURCE; ++i) {
    data->source[i] = i < data->num_source ? kReadyMedia[i].source : nullptr;
    if (i < data->num_source) data->media_ready[i] = readyMedia(kReadyMedia[i]);
  }
  data->media_default = data->media_ready[0];
  data->left_offset_supported[0] = data->left_offset_supported[1] = 0;
  data->top_offset_supported[0] = data->top_offset_supported[1] = 0;
  data->tracking_supported = 0;
  data->num_type = static_cast<int>(sizeof kMediaTypes / sizeof kMediaTypes[0]);
  for (int i = 0; i < PAPPL_MAX_TYPE; ++i) data->type[i] = i < data->num_type ? kMediaTypes[i] : nullptr;
  data->num_bin = 0;
  for (auto& bin : data->bin) bin = nullptr;
  data->bin_default = 0;
  data->mode_configured = 0;
  data->mode_supported = 0;
  data->tear_offset_configured = 0;
  data->tear_offset_supported[0] = data->tear_offset_supported[1] = 0;
  data->speed_supported[0] = data->speed_supported[1] = 0;
  data->speed_default = 0;
  data->darkness_default = 0;
  data->darkness_configured = 0;
  data->darkness_supported = 0;
  data->identify_default = PAPPL_IDENTIFY_ACTIONS_NONE;
  data->identify_supported = PAPPL_IDENTIFY_ACTIONS_NONE;
  data->num_features = 0;
  for (auto& feature : data->features) feature = nullptr;
  data->num_vendor = static_cast<int>(sizeof kVendorAttributes / sizeof kVendorAttributes[0]);
  for (int i = 0; i < PAPPL_MAX_VENDOR; ++i) data->vendor[i] = i < data->num_vendor ? kVendorAttributes[i] : nullptr;

  // The vendor attributes' defaults; the colour tables are those of the
  // library now (a table added later is offered from then on).
  *attributes = ippNew();
  ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_TEXT, defaultName(kGammaAttribute).c_str(), nullptr, "1");
  ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_TEXT, defaultName(kBrightnessAttribute).c_str(), nullptr, "1");
  ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, defaultName(kColorTableAttribute).c_str(), nullptr,
               kNoColorTable.data());
  addColorTableChoices(*attributes, printerApp().colorTables.names());
  return true;
}

const char* driverForDevice(const char* deviceInfo, const char* deviceUri, const char* deviceId, void* context) {
  (void)deviceInfo, (void)deviceUri, (void)context;
  if (!deviceId) return nullptr;
  cups_option_t* pairs = nullptr;
  const int count = papplDeviceParseID(deviceId, &pairs);
  const char* model = cupsGetOption("MODEL", count, pairs);
  if (!model) model = cupsGetOption("MDL", count, pairs);
  const char* driver = nullptr;
  for (const auto& family : printer::printerFamilies())
    if (model && strcasestr(model, family.deviceModel)) driver = family.driverName;
  cupsFreeOptions(count, pairs);
  return driver;
}

ipp_t* vendorAttributes(pappl_printer_t* printer, const std::vector<std::string>& tables) {
  ipp_t* current = papplPrinterGetDriverAttributes(printer);
  ipp_t* attributes = ippNew();
  for (const char* name : kVendorAttributes) {
    if (ipp_attribute_t* value = ippFindAttribute(current, defaultName(name).c_str(), IPP_TAG_ZERO))
      ippCopyAttribute(attributes, value, 0);
  }
  ippDelete(current);
  addColorTableChoices(attributes, tables);
  return attributes;
}

namespace {

void refreshPrinter(pappl_printer_t* printer, void* tables) {
  if (!familyOf(printer)) return;
  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(printer, &data);
  ipp_t* attributes = vendorAttributes(printer, *static_cast<const std::vector<std::string>*>(tables));
  papplPrinterSetDriverData(printer, &data, attributes);
  ippDelete(attributes);
}

}  // namespace

void refreshColorTableChoices(pappl_system_t* system) {
  const auto tables = printerApp().colorTables.names();
  papplSystemIteratePrinters(system, refreshPrinter, const_cast<std::vector<std::string>*>(&tables));
}

}  // namespace printerapp
