/*
 * Describes the supported printers to PAPPL and keeps the settings of existing printers in step
 * with that description. A fixed list of shapes becomes the driver list, and fillDriverData looks
 * a driver up by name and fills in its callbacks, media, defaults and vendor attributes. PAPPL
 * keeps plain pointers to many of these names, so the strings live in function-local statics that
 * do not change once built. The media helpers build sizes from a roll width, both for new printers
 * and for correctLoadedMedia, which repairs the media of a printer that already exists.
 * refreshColorTableChoices passes a changed table library on to the printers.
 */
#include "printerapp/drivers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "printerapp/color_table_library.h"
#include "printerapp/print_settings.h"
#include "printerapp/printer_app.h"
#include "printerapp/printing.h"

namespace printerapp {
namespace {

// The families in their widths: the DesignJet takes 36-inch paper, the
// NovaJet comes in 36, 50 and 60 inches.
struct DriverShape {
  // Selects the printer family; several shapes may share one and differ only in width.
  helpers::PrinterModel model;
  int widthInches;
};
constexpr DriverShape kDriverShapes[] = {{helpers::kHpDesignJet650C, 36},
                                         {helpers::kEncadNovaJet, 36},
                                         {helpers::kEncadNovaJet, 50},
                                         {helpers::kEncadNovaJet, 60}};

// The 36-inch shape keeps the family's plain name, while the wider ones get a suffix: 50 inches
// adds "_50" to the driver name and " 50-inch" to the make and model. driverForDevice returns the
// plain name, so that one must stay in the list.
std::vector<PrinterDriver> makeDrivers() {
  std::vector<PrinterDriver> drivers;
  for (const auto& shape : kDriverShapes) {
    const printer::PrinterFamily* family = printer::printerFamily(shape.model);
    PrinterDriver driver{family, shape.widthInches, family->driverName, family->makeAndModel};
    if (shape.widthInches != 36) {
      driver.name += "_" + std::to_string(shape.widthInches);
      driver.makeAndModel += " " + std::to_string(shape.widthInches) + "-inch";
    }
    drivers.push_back(std::move(driver));
  }
  return drivers;
}

// Matches the whole name, case included. The pointer stays valid because the driver list is built
// once and not altered afterwards.
const PrinterDriver* driverNamed(const char* name) {
  if (!name) return nullptr;
  for (const auto& driver : printerDrivers())
    if (driver.name == name) return &driver;
  return nullptr;
}

// Sheets of both printers, the widest 36 inches, and for the wider
// NovaJets the ANSI F sheet; a printer takes those whose width fits.
// clang-format off
const char* const kSheets[] = {
    "na_letter_8.5x11in",    "na_ledger_11x17in",    "na_c_17x22in",        "na_d_22x34in",
    "na_e_34x44in",          "na_arch-a_9x12in",     "na_arch-b_12x18in",   "na_arch-c_18x24in",
    "na_arch-d_24x36in",     "na_arch-e_36x48in",    "iso_a4_210x297mm",    "iso_a3_297x420mm",
    "iso_a2_420x594mm",      "iso_a1_594x841mm",     "iso_a0_841x1189mm",   "iso_b1_707x1000mm",
    "na_f_44x68in",
};
// clang-format on

// A client that must fix a page size gets one 48 inches long on the roll.
constexpr int kDefaultPageInches = 48;

// Used both for the vendor list in the driver data and by vendorAttributes to carry the defaults
// over. A new attribute also needs its default added in fillDriverData.
const char* const kVendorAttributes[] = {kGammaAttribute, kBrightnessAttribute, kColorTableAttribute};

// The names outlive the driver data, which PAPPL copies by pointer.
const std::vector<std::string>& storedMediaSizes(int widthInches) {
  // One list is kept for each printer width. Map entries do not move when others are added, and a
  // list is not touched again once filled, so the returned reference stays good after the lock is
  // released.
  static std::mutex mutex;
  static std::map<int, std::vector<std::string>> sizes;
  std::lock_guard lock(mutex);
  auto [entry, added] = sizes.try_emplace(widthInches);
  if (added) entry->second = mediaSizes(widthInches);
  return entry->second;
}

// The colour table's choices: none, then the library's tables.
void addColorTableChoices(ipp_t* attributes, const std::vector<std::string>& tables) {
  // The pointers refer to the strings in tables, which must stay unchanged until ippAddStrings has
  // copied them into the message.
  std::vector<const char*> values{kNoColorTable.data()};
  for (const auto& name : tables) values.push_back(name.c_str());
  ippAddStrings(attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "korvo-color-table-supported",
                static_cast<int>(values.size()), nullptr, values.data());
}

// What the printers say of themselves beyond PAPPL's own attributes.
void addPrinterDescription(ipp_t* attributes) {
  // One conversion from the document's colours to the inks: "auto".
  ippAddString(attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-default", nullptr, "auto");
  ippAddString(attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-supported", nullptr, "auto");
  // Validate-Job answers no preferred attributes.
  ippAddBoolean(attributes, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
  // One-sided printers: a raster's back side is never asked for.
  ippAddString(attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "pwg-raster-document-sheet-back", nullptr, "normal");
}

std::string defaultName(const char* attribute) { return std::string(attribute) + "-default"; }

// Writes no trailing zeros, so 36.0 gives "36" and 8.5 gives "8.5". Size names are compared as
// text, so the format must stay the same everywhere.
std::string inches(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

// Lists the fitting sheets first, then the default page of the full roll width, and last the
// smallest and largest custom sizes as a roll_min and roll_max pair.
std::vector<std::string> mediaSizes(int widthInches) {
  std::vector<std::string> sizes;
  for (const char* sheet : kSheets) {
    const pwg_media_t* pwg = pwgMediaForPWG(sheet);
    // The shorter side decides whether a sheet fits: the 44 x 68 inch sheet is left out at 36
    // inches and offered at 50 and 60.
    if (pwg && std::min(pwg->width, pwg->length) <= widthInches * kHundredthsPerInch) sizes.push_back(sheet);
  }
  const std::string page = defaultPageName(widthInches * kHundredthsPerInch);
  // At 36 inches the default page is the 36 x 48 inch ARCH E sheet, which is already in the list
  // and must not appear twice.
  if (std::find(sizes.begin(), sizes.end(), page) == sizes.end()) sizes.push_back(page);
  sizes.push_back("roll_min_2x2in");
  sizes.push_back("roll_max_" + std::to_string(widthInches) + "x" + std::to_string(kRollLengthInches) + "in");
  return sizes;
}

// The name of the whole roll as loaded, not of a page on it. correctLoadedMedia compares a stored
// name with this text, so changing the format makes it rewrite the media of existing printers.
std::string rollName(int32_t rollWidth) {
  return "roll_main-roll_" + inches(rollWidth / static_cast<double>(kHundredthsPerInch)) + "x" +
         std::to_string(kRollLengthInches) + "in";
}

// A standard name is used only if it starts with "na_", since CUPS can also make up a name for a
// size it does not know. A 36-inch roll gives "na_arch-e_36x48in", a 60-inch one
// "oe_roll-page_60x48in".
std::string defaultPageName(int32_t rollWidth) {
  const pwg_media_t* pwg = pwgMediaForSize(rollWidth, kDefaultPageInches * kHundredthsPerInch);
  if (pwg && !std::strncmp(pwg->pwg, "na_", 3)) return pwg->pwg;
  return "oe_roll-page_" + inches(rollWidth / static_cast<double>(kHundredthsPerInch)) + "x" +
         std::to_string(kDefaultPageInches) + "in";
}

// Builds a complete media entry from a source, a size name and a paper type; a null or empty type
// becomes the first of kMediaTypes.
pappl_media_col_t mediaCol(const char* source, const std::string& size, const char* type) {
  pappl_media_col_t media;
  std::memset(&media, 0, sizeof media);
  papplCopyString(media.size_name, size.c_str(), sizeof media.size_name);
  papplCopyString(media.source, source, sizeof media.source);
  papplCopyString(media.type, type && *type ? type : kMediaTypes[0], sizeof media.type);
  // The dimensions come from the name alone. A name that CUPS cannot parse leaves width and length
  // at zero.
  if (const pwg_media_t* pwg = pwgMediaForPWG(size.c_str())) {
    media.size_width = pwg->width;
    media.size_length = pwg->length;
  }
  media.bottom_margin = media.left_margin = media.right_margin = media.top_margin = kHardwareMargin;
  return media;
}

// Picks the page offered by default on a roll. A roll of the printer's full width gets the 48-inch
// page; on a narrower one the widest sheet that fits is taken, so 24 inches on a 36-inch printer
// gives ARCH D, 24 x 36 inches.
pappl_media_col_t rollPage(const PrinterDriver& driver, int32_t rollWidth, const char* type) {
  const int32_t printerWidth = driver.widthInches * kHundredthsPerInch;
  std::string page = defaultPageName(printerWidth);
  if (rollWidth < printerWidth) {
    int32_t widest = 0;
    for (const auto& size : storedMediaSizes(driver.widthInches)) {
      const pwg_media_t* pwg = pwgMediaForPWG(size.c_str());
      // Here the sheet's width must fit, not its shorter side as in mediaSizes. The isSheetSize
      // test keeps entries such as the roll limits out of the choice.
      if (pwg && isSheetSize(size) && pwg->width <= rollWidth && pwg->width > widest) widest = pwg->width, page = size;
    }
  }
  return mediaCol("main-roll", page, type);
}

// The first entry of ready must be the roll and the second the sheet feed. A source other than
// "manual" is treated as the roll.
pappl_media_col_t defaultPageFor(const PrinterDriver& driver, const pappl_media_col_t (&ready)[2], const char* source) {
  if (!std::strcmp(source, "manual")) return ready[1];
  return rollPage(driver, ready[0].size_width, ready[0].type);
}

// Built on first use and constant from then on; the other functions hand out pointers to its
// elements and their strings.
const std::vector<PrinterDriver>& printerDrivers() {
  static const std::vector<PrinterDriver> drivers = makeDrivers();
  return drivers;
}

// The entries point into the strings of printerDrivers, one entry for each driver in the same
// order, so papplDriverCount is also the length of this table.
pappl_pr_driver_t* papplDrivers() {
  static std::vector<pappl_pr_driver_t> table = [] {
    std::vector<pappl_pr_driver_t> entries;
    for (const auto& driver : printerDrivers())
      entries.push_back({driver.name.c_str(), driver.makeAndModel.c_str(), driver.family->deviceId, nullptr});
    return entries;
  }();
  return table.data();
}

int papplDriverCount() { return static_cast<int>(printerDrivers().size()); }

// Null when the printer's driver is not one of this list; callers use that to leave such a printer
// alone.
const PrinterDriver* driverOf(pappl_printer_t* printer) { return driverNamed(papplPrinterGetDriverName(printer)); }

const printer::PrinterFamily* familyOf(pappl_printer_t* printer) {
  const PrinterDriver* driver = driverOf(printer);
  return driver ? driver->family : nullptr;
}

// Returns false for an unknown name before touching data or attributes. On success the caller
// receives a new attribute message.
bool fillDriverData(pappl_system_t* system, const char* driverName, const char* deviceUri, const char* deviceId,
                    pappl_pr_driver_data_t* data, ipp_t** attributes, void* context) {
  (void)system, (void)deviceUri, (void)deviceId, (void)context;
  const PrinterDriver* driver = driverNamed(driverName);
  if (!driver) return false;

  // PAPPL hands the data initialised (its dither matrices included); every
  // other field is set here, so none is left to chance when a job's
  // options are worked out.
  data->extension = const_cast<printer::PrinterFamily*>(driver->family);
  // The extension points to a family that the driver list refers to as well, so nothing is to be
  // freed along with the driver data.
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

  // Documents that arrive in this format need no conversion and go to printRawFile.
  data->format = "application/vnd.hp-pcl";
  papplCopyString(data->make_and_model, driver->makeAndModel.c_str(), sizeof data->make_and_model);
  data->ppm = 1;
  data->ppm_color = 1;
  std::memset(data->icons, 0, sizeof data->icons);
  data->kind = PAPPL_KIND_DOCUMENT | PAPPL_KIND_LARGE_FORMAT | PAPPL_KIND_PHOTO | PAPPL_KIND_ROLL;
  // The inks are set when the printer exists (setUpPrinter); PAPPL's own
  // supplies page would show their unknown levels as bars.
  data->has_supplies = false;
  data->input_face_up = false;
  // Pages leave the roll in order, first page first: a client must not
  // reverse them.
  data->output_face_up = false;
  data->orient_default = IPP_ORIENT_PORTRAIT;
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

  // A job that names no resolution gets the default, whatever its quality.
  const int resolutions[] = {75, 150, 300};
  data->num_resolution = 3;
  // Slots beyond the three resolutions are zeroed, as the arrays have room for
  // PAPPL_MAX_RESOLUTION.
  for (int i = 0; i < PAPPL_MAX_RESOLUTION; ++i)
    data->x_resolution[i] = data->y_resolution[i] = i < 3 ? resolutions[i] : 0;
  data->x_default = data->y_default = 300;

  // Neither printer prints to the paper's edge.
  data->borderless = false;
  data->left_right = kHardwareMargin;
  data->bottom_top = kHardwareMargin;
  const auto& sizes = storedMediaSizes(driver->widthInches);
  // The list is cut to PAPPL's array size. The pointers stored below stay valid because
  // storedMediaSizes keeps its strings.
  data->num_media = std::min(static_cast<int>(sizes.size()), PAPPL_MAX_MEDIA);
  for (int i = 0; i < PAPPL_MAX_MEDIA; ++i)
    data->media[i] = i < data->num_media ? sizes[static_cast<size_t>(i)].c_str() : nullptr;

  // The roll is loaded with paper of the printer's width, a width as long
  // as the pages on it; the sheet feed with ARCH D.
  const int32_t rollWidth = driver->widthInches * kHundredthsPerInch;
  // The order matters: media_ready uses the same indexes, and defaultPageFor and
  // correctLoadedMedia count on the roll at 0 and the sheet feed at 1.
  static const char* const kSources[] = {"main-roll", "manual"};
  data->num_source = 2;
  std::memset(data->media_ready, 0, sizeof data->media_ready);
  for (int i = 0; i < PAPPL_MAX_SOURCE; ++i) data->source[i] = i < data->num_source ? kSources[i] : nullptr;
  data->media_ready[0] = mediaCol(kSources[0], rollName(rollWidth));
  data->media_ready[1] = mediaCol(kSources[1], "na_arch-d_24x36in");
  // A client that needs a page size gets a page of the roll's width.
  data->media_default = rollPage(*driver, rollWidth);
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
  // The printers have no light, display or sound the application can
  // reach over a one-way connection: no identify action is offered.
  data->identify_default = PAPPL_IDENTIFY_ACTIONS_NONE;
  data->identify_supported = PAPPL_IDENTIFY_ACTIONS_NONE;
  data->num_features = 0;
  for (auto& feature : data->features) feature = nullptr;
  data->num_vendor = static_cast<int>(sizeof kVendorAttributes / sizeof kVendorAttributes[0]);
  for (int i = 0; i < PAPPL_MAX_VENDOR; ++i) data->vendor[i] = i < data->num_vendor ? kVendorAttributes[i] : nullptr;

  // The vendor attributes' defaults; the colour tables are those of the
  // library now (a table added later is offered from then on).
  *attributes = ippNew();
  // Gamma and brightness are stored as text, the colour table as a keyword. vendorAttributes later
  // finds them by these "-default" names.
  ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_TEXT, defaultName(kGammaAttribute).c_str(), nullptr, "1");
  ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_TEXT, defaultName(kBrightnessAttribute).c_str(), nullptr, "1");
  ippAddString(*attributes, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, defaultName(kColorTableAttribute).c_str(), nullptr,
               kNoColorTable.data());
  addColorTableChoices(*attributes, printerApp().colorTables.names());
  addPrinterDescription(*attributes);
  return true;
}

// Guesses the driver from the device ID, or returns null when there is no ID, no model in it or no
// family that matches. The ID is not used to find a width, so the result is the family's plain
// name, which is the 36-inch driver.
const char* driverForDevice(const char* deviceInfo, const char* deviceUri, const char* deviceId, void* context) {
  (void)deviceInfo, (void)deviceUri, (void)context;
  if (!deviceId) return nullptr;
  cups_option_t* pairs = nullptr;
  const int count = papplDeviceParseID(deviceId, &pairs);
  const char* model = cupsGetOption("MODEL", count, pairs);
  if (!model) model = cupsGetOption("MDL", count, pairs);
  const char* driver = nullptr;
  // The family's model may stand anywhere in the device's, in either case. The loop does not stop
  // at a match, so the last matching family wins.
  for (const auto& family : printer::printerFamilies())
    if (model && strcasestr(model, family.deviceModel)) driver = family.driverName;
  // The model string belongs to these pairs and ends with them; the driver name belongs to the
  // family and can still be returned.
  cupsFreeOptions(count, pairs);
  return driver;
}

// Replaces the printer's supplies with the four inks; a printer with a driver from elsewhere is
// left as it is.
void setUpPrinter(pappl_printer_t* printer) {
  if (!familyOf(printer)) return;
  // Four inks; the level is -2 (unknown): the printers report none.
  static const struct {
    pappl_supply_color_t color;
    const char* name;
  } kInks[] = {{PAPPL_SUPPLY_COLOR_CYAN, "Cyan Ink"},
               {PAPPL_SUPPLY_COLOR_MAGENTA, "Magenta Ink"},
               {PAPPL_SUPPLY_COLOR_YELLOW, "Yellow Ink"},
               {PAPPL_SUPPLY_COLOR_BLACK, "Black Ink"}};
  pappl_supply_t supplies[4];
  for (int i = 0; i < 4; ++i) {
    std::memset(&supplies[i], 0, sizeof supplies[i]);
    supplies[i].color = kInks[i].color;
    papplCopyString(supplies[i].description, kInks[i].name, sizeof supplies[i].description);
    supplies[i].is_consumed = true;
    supplies[i].level = -2;
    supplies[i].type = PAPPL_SUPPLY_TYPE_INK;
  }
  papplPrinterSetSupplies(printer, 4, supplies);
}

// Brings the loaded media and the default page of an existing printer to the names and margins
// used here. The paper types, the sheet size and a usable roll width are kept.
void correctLoadedMedia(pappl_printer_t* printer) {
  const PrinterDriver* driver = driverOf(printer);
  if (!driver) return;
  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(printer, &data);
  const auto hasMargins = [](const pappl_media_col_t& media) {
    return media.left_margin == kHardwareMargin && media.right_margin == kHardwareMargin &&
           media.top_margin == kHardwareMargin && media.bottom_margin == kHardwareMargin;
  };
  const int32_t printerWidth = driver->widthInches * kHundredthsPerInch;
  pappl_media_col_t& roll = data.media_ready[0];
  // A width of zero, or one beyond the printer's, is replaced by the printer's own: 60 inches on a
  // 36-inch printer becomes 36, while 24 stays 24.
  const int32_t rollWidth = roll.size_width > 0 && roll.size_width <= printerWidth ? roll.size_width : printerWidth;
  const bool rollRight =
      !std::strcmp(roll.source, "main-roll") && rollName(rollWidth) == roll.size_name && hasMargins(roll);
  const bool sheetRight = hasMargins(data.media_ready[1]);
  // The default has to be a page, so a size name starting with "roll_" is wrong even if its
  // margins are right.
  const bool defaultRight = hasMargins(data.media_default) && std::strncmp(data.media_default.size_name, "roll_", 5);
  // With nothing to correct, the printer's settings are not written at all.
  if (rollRight && sheetRight && defaultRight) return;
  pappl_media_col_t ready[2] = {mediaCol("main-roll", rollName(rollWidth), roll.type),
                                mediaCol("manual", data.media_ready[1].size_name, data.media_ready[1].type)};
  papplPrinterSetReadyMedia(printer, 2, ready);
  // The default is worked out from the corrected entries, so it fits the roll width just set, and
  // it stays on the source it had.
  data.media_default = defaultPageFor(*driver, ready, data.media_default.source);
  papplPrinterSetDriverDefaults(printer, &data, 0, nullptr);
}

// Builds a new attribute message with the printer's present defaults and the given tables as
// choices. The caller must delete it, as refreshPrinter does.
ipp_t* vendorAttributes(pappl_printer_t* printer, const std::vector<std::string>& tables) {
  ipp_t* current = papplPrinterGetDriverAttributes(printer);
  ipp_t* attributes = ippNew();
  for (const char* name : kVendorAttributes) {
    // Carrying the defaults over keeps a refresh from resetting them. IPP_TAG_ZERO accepts any
    // value type, as the defaults are partly text and partly keyword; one that is missing is
    // skipped.
    if (ipp_attribute_t* value = ippFindAttribute(current, defaultName(name).c_str(), IPP_TAG_ZERO))
      ippCopyAttribute(attributes, value, 0);
  }
  ippDelete(current);
  addColorTableChoices(attributes, tables);
  addPrinterDescription(attributes);
  return attributes;
}

namespace {

// Called once for each printer, with tables pointing to the list held by refreshColorTableChoices.
// The driver data go back as they were read, because PAPPL takes them together with the
// attributes.
void refreshPrinter(pappl_printer_t* printer, void* tables) {
  if (!familyOf(printer)) return;
  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(printer, &data);
  ipp_t* attributes = vendorAttributes(printer, *static_cast<const std::vector<std::string>*>(tables));
  papplPrinterSetDriverData(printer, &data, attributes);
  ippDelete(attributes);
}

}  // namespace

// The names are read once, so the printers are given the same list, and that list lives until the
// iteration ends. The cast only serves the callback's void pointer; refreshPrinter reads the list
// as const.
void refreshColorTableChoices(pappl_system_t* system) {
  const auto tables = printerApp().colorTables.names();
  papplSystemIteratePrinters(system, refreshPrinter, const_cast<std::vector<std::string>*>(&tables));
}

}  // namespace printerapp
