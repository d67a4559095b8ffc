/*
 * Turns a job's options and its printer's defaults into the one set of values that its pages are
 * converted with. Each vendor setting is looked up in the job, then in the printer's driver
 * attributes, then in a built-in fallback, and only then parsed. The colour table is loaded last,
 * and it alone can make the whole thing fail.
 */
#include "printerapp/job_context.h"

#include "printerapp/color_table_library.h"
#include "printerapp/drivers.h"
#include "printerapp/job_options.h"
#include "printerapp/printer_app.h"

namespace printerapp {
namespace {

// A vendor attribute's value for the job: the job's own, else the printer's default.
std::string vendorValue(pappl_job_t* job, pappl_pr_options_t* options, const char* name, const char* fallback) {
  if (const char* value = cupsGetOption(name, options->num_vendor, options->vendor)) return value;
  std::string result = fallback;
  // PAPPL hands out a copy of the attributes, which is deleted below; the value is copied into the
  // result before that.
  ipp_t* attributes = papplPrinterGetDriverAttributes(papplJobGetPrinter(job));
  const std::string defaultName = std::string(name) + "-default";
  // The zero tag matches a value of whatever type, and ippAttributeString turns it into text, so
  // numbers and keywords take the same path.
  if (ipp_attribute_t* attribute = ippFindAttribute(attributes, defaultName.c_str(), IPP_TAG_ZERO)) {
    char text[1024];
    ippAttributeString(attribute, text, sizeof text);
    result = text;
  }
  ippDelete(attributes);
  return result;
}

}  // namespace

// The job's settings and colour table; nothing (and the job's message
// set) when its colour table cannot be had.
std::optional<JobContext> jobContext(pappl_job_t* job, pappl_pr_options_t* options) {
  JobContext context;
  const printer::PrinterFamily* family = familyOf(papplJobGetPrinter(job));
  // A printer without a known family still gets a context, with kNoPrinter as its model.
  context.settings.printerModel = family ? family->printerModel : helpers::kNoPrinter;
  context.settings.resolution = jobResolution(job, options);
  context.settings.paperWidth = jobPaperWidth(job, options);
  context.settings.quality = rowRepetitions(options->print_quality);
  context.settings.monochrome = options->print_color_mode == PAPPL_COLOR_MODE_MONOCHROME ||
                                options->print_color_mode == PAPPL_COLOR_MODE_BI_LEVEL;
  context.settings.gamma = gammaSetting(vendorValue(job, options, kGammaAttribute, "1"));
  context.settings.brightness = brightnessSetting(vendorValue(job, options, kBrightnessAttribute, "1"));
  context.colorTableName = vendorValue(job, options, kColorTableAttribute, kNoColorTable.data());
  const auto table = printerApp().colorTables.load(context.colorTableName);
  if (!table) {
    papplJobSetMessage(job, "There is no colour table \"%s\" (2048 bytes)", context.colorTableName.c_str());
    // The reason marks the document as unprintable; the caller gets nothing and has no settings to
    // print with.
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "No colour table \"%s\" in %s.", context.colorTableName.c_str(),
                printerApp().colorTables.folder().c_str());
    return std::nullopt;
  }
  context.colorTable = *table;
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Printer model %d, quality %d, gamma %g, brightness %g, colour table %s%s.",
              context.settings.printerModel, context.settings.quality, static_cast<double>(context.settings.gamma),
              static_cast<double>(context.settings.brightness), context.colorTableName.c_str(),
              context.settings.monochrome ? ", monochrome" : "");
  return context;
}

}  // namespace printerapp
