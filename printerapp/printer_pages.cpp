/*
 * Serves a printer's Supplies, Jobs, Media and Printing Defaults web pages. addPrinterPages
 * registers one callback for each page with the printer as its data, and the callback writes the
 * HTML straight to the client. On the pages with forms a POST goes first to an action function,
 * whose result text becomes the banner; the page is then drawn from the printer's state as it is
 * after the change. Settings are changed by reading the whole driver data, altering some fields
 * and handing it back. The ready media have fixed places there: index 0 is the main roll, index 1
 * the sheet feed.
 */
#include "printerapp/printer_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "printerapp/color_table_library.h"
#include "printerapp/drivers.h"
#include "printerapp/print_settings.h"
#include "printerapp/printer_app.h"

namespace printerapp {
namespace {

// A POSTed form, read once.
class Form {
 public:
  // A form is valid when it has at least one field and passes PAPPL's check of the session token,
  // which papplClientHTMLStartForm puts into each form as a hidden field. A form written without
  // that call would be refused on POST.
  explicit Form(pappl_client_t* client) : count_(papplClientGetForm(client, &options_)) {
    valid_ = count_ > 0 && papplClientIsValidForm(client, count_, options_);
  }
  ~Form() { cupsFreeOptions(count_, options_); }
  // The object owns the option array, and a copy would free it a second time.
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  bool valid() const { return valid_; }
  // Null when the field was not sent. The text belongs to the form's options, so it must not be
  // used after the Form is gone.
  const char* get(const char* name) const { return cupsGetOption(name, count_, options_); }
  int count() const { return count_; }
  cups_option_t* options() const { return options_; }

 private:
  // Must stay declared before count_: members are initialized in this order, and the call that
  // sets count_ also fills options_. The other way round, the nullptr here would wipe out the
  // array just read.
  cups_option_t* options_ = nullptr;
  int count_ = 0;
  bool valid_ = false;
};

std::string pathOf(pappl_printer_t* printer, const char* page) {
  char path[1024];
  papplPrinterGetPath(printer, page, path, sizeof path);
  return path;
}

// An empty message draws nothing, which is the case on a plain GET. The text is escaped because
// some messages quote what the user typed, such as a refused gamma.
void banner(pappl_client_t* client, const std::string& message) {
  if (message.empty()) return;
  papplClientHTMLPuts(client, "          <div class=\"banner\">");
  papplClientHTMLEscape(client, message.c_str(), 0);
  papplClientHTMLPuts(client, "</div>\n");
}

// A localized keyword of an attribute ("print-quality.high"), else the keyword.
std::string keywordText(pappl_client_t* client, const char* attribute, const char* keyword) {
  const std::string pair = std::string(attribute) + "." + keyword;
  const char* text = papplClientGetLocString(client, pair.c_str());
  // PAPPL hands back the key itself when it has no translation, so a text equal to the pair counts
  // as none and the bare keyword is shown.
  return text && pair != text ? text : keyword;
}

// A media size as people name it: its localized name, else its size.
std::string sizeText(pappl_client_t* client, const char* size) {
  // keywordText returns the size unchanged when there is no localized name, so a difference means
  // that one was found.
  const std::string named = keywordText(client, "media", size);
  if (named != size) return named;
  const pwg_media_t* pwg = pwgMediaForPWG(size);
  if (!pwg) return size;
  char text[64];
  // Widths that are a multiple of 127 hundredths of a millimetre, a twentieth of an inch, are
  // shown in inches: 21590 is 170 times 127 and gives "8.5 x 11 in" for Letter. A4's 21000 is no
  // such multiple and gives "210 x 297 mm". The width alone picks the unit for both numbers.
  if (pwg->width % 2540 == 0 || pwg->width % 127 == 0)
    std::snprintf(text, sizeof text, "%g x %g in", pwg->width / 2540.0, pwg->length / 2540.0);
  else std::snprintf(text, sizeof text, "%d x %d mm", pwg->width / 100, pwg->length / 100);
  std::string result = text;
  if (pwg->ppd) result += std::string(" (") + pwg->ppd + ")";
  return result;
}

// --- Supplies ---

bool suppliesPage(pappl_client_t* client, void* data) {
  // Unlike the other pages this one asks for no authorization and has no form; it only reads.
  auto* printer = static_cast<pappl_printer_t*>(data);
  pappl_supply_t supplies[16];
  const int count = papplPrinterGetSupplies(printer, 16, supplies);
  static const struct {
    pappl_supply_color_t color;
    const char* css;
  } kSwatches[] = {{PAPPL_SUPPLY_COLOR_CYAN, "#00a0e0"},
                   {PAPPL_SUPPLY_COLOR_MAGENTA, "#e0007a"},
                   {PAPPL_SUPPLY_COLOR_YELLOW, "#e8c800"},
                   {PAPPL_SUPPLY_COLOR_BLACK, "#202020"}};
  papplClientHTMLPrinterHeader(client, printer, "Supplies", 0, nullptr, nullptr);
  papplClientHTMLPuts(client,
                      "          <table class=\"list\" summary=\"Supplies\">\n"
                      "            <thead><tr><th>Ink</th><th>Level</th></tr></thead>\n"
                      "            <tbody>\n");
  // Bounded by the array as well as by count, so that a count above 16 cannot read past the end of
  // supplies.
  for (int i = 0; i < count && i < 16; ++i) {
    // Grey stays for a supply whose colour is not in the table.
    const char* swatch = "#888";
    for (const auto& known : kSwatches)
      if (known.color == supplies[i].color) swatch = known.css;
    // PAPPL uses a negative level for an unknown one. A known level is shown just as "reported",
    // without its number.
    papplClientHTMLPrintf(client,
                          "              <tr><td><span style=\"display: inline-block; width: 1em; height: 1em; "
                          "background: %s; vertical-align: middle;\"></span> %s</td><td>%s</td></tr>\n",
                          swatch, supplies[i].description,
                          supplies[i].level < 0 ? "not reported by the printer" : "reported");
  }
  papplClientHTMLPuts(client,
                      "            </tbody>\n"
                      "          </table>\n"
                      "          <p>The printers take data and give nothing back over their connection: their ink "
                      "levels show on the printer's own front panel.</p>\n");
  papplClientHTMLPrinterFooter(client);
  return true;
}

// --- Jobs ---

constexpr int kJobsPerPage = 20;

// Local time of day without the date. A time of 0, meaning that the event has not happened, gives
// an empty text, so the caller's "Started at " then stands alone.
std::string clock(time_t when) {
  char text[32] = "";
  struct tm parts;
  if (when > 0 && localtime_r(&when, &parts)) std::strftime(text, sizeof text, "%H:%M:%S", &parts);
  return text;
}

// The words of a job's reasons that say why it ended as it did.
std::string reasonWords(pappl_jreason_t reasons) {
  static const struct {
    pappl_jreason_t reason;
    const char* words;
  } kReasons[] = {
      {PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, "the document could not be read"},
      {PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, "the document cannot be printed on this printer"},
      {PAPPL_JREASON_DOCUMENT_PERMISSION_ERROR, "the document may not be read"},
      {PAPPL_JREASON_DOCUMENT_PASSWORD_ERROR, "the document needs a password"},
      {PAPPL_JREASON_COMPRESSION_ERROR, "the document's compression is broken"},
      {PAPPL_JREASON_JOB_DATA_INSUFFICIENT, "the document did not all arrive"},
      {PAPPL_JREASON_JOB_CANCELED_BY_USER, "canceled by its user"},
      {PAPPL_JREASON_JOB_CANCELED_AT_DEVICE, "canceled at the printer"},
      {PAPPL_JREASON_ERRORS_DETECTED, "errors were found"},
      {PAPPL_JREASON_ABORTED_BY_SYSTEM, "stopped by the printer application"},
  };
  // The reasons are a bit set, so several can apply; they are joined with "; " in the order of the
  // table, not in the order they arose. Bits missing from the table add nothing, and the result
  // may be empty.
  std::string words;
  for (const auto& known : kReasons)
    if (reasons & known.reason) words += (words.empty() ? "" : "; ") + std::string(known.words);
  return words;
}

// What jobRow needs besides the job. PAPPL's iterator passes a single pointer, so jobsPage bundles
// these here and keeps the object on its stack during the iteration.
struct JobList {
  pappl_client_t* client;
  std::string path;
  bool holdable;
};

// Writes one table row. The job's state decides the status text and which buttons appear; a job
// that has ended gets none.
void jobRow(pappl_job_t* job, void* data) {
  auto* list = static_cast<JobList*>(data);
  pappl_client_t* client = list->client;
  const ipp_jstate_t state = papplJobGetState(job);
  std::string status;
  bool cancel = false, hold = false, release = false;
  switch (state) {
    case IPP_JSTATE_PENDING:
      status = "Queued at " + clock(papplJobGetTimeCreated(job));
      // Holding is offered only for a job that still waits, and only where the printer's queue
      // allows it.
      cancel = true, hold = list->holdable;
      break;
    case IPP_JSTATE_HELD:
      status = "Held, queued at " + clock(papplJobGetTimeCreated(job));
      cancel = release = true;
      break;
    case IPP_JSTATE_PROCESSING:
    case IPP_JSTATE_STOPPED:
      // A canceled job can go on processing until its thread notices. It shows "Canceling"
      // meanwhile and loses its button, so it is not canceled twice from here.
      status = papplJobIsCanceled(job) ? "Canceling" : "Started at " + clock(papplJobGetTimeProcessed(job));
      cancel = !papplJobIsCanceled(job);
      break;
    case IPP_JSTATE_CANCELED: status = "Canceled at " + clock(papplJobGetTimeCompleted(job)); break;
    case IPP_JSTATE_ABORTED: status = "Aborted at " + clock(papplJobGetTimeCompleted(job)); break;
    case IPP_JSTATE_COMPLETED: status = "Completed at " + clock(papplJobGetTimeCompleted(job)); break;
  }
  const char* message = papplJobGetMessage(job);
  std::string why = message ? message : "";
  // Only jobs that ended badly get the words of their reasons. With a message "Out of paper" and
  // the user's cancel bit set, the cell reads "Out of paper (canceled by its user)"; without a
  // message the words stand alone.
  if (state == IPP_JSTATE_ABORTED || state == IPP_JSTATE_CANCELED) {
    const std::string words = reasonWords(papplJobGetReasons(job));
    if (!words.empty()) why = why.empty() ? words : why + " (" + words + ")";
    if (why.empty()) why = "no reason given";
  }
  // papplClientHTMLPrintf escapes the strings it inserts but not the format itself. Job and user
  // names come from clients, so they must go in through %s and never become part of the format.
  papplClientHTMLPrintf(client,
                        "              <tr><td>%d</td><td>%s</td><td>%s</td><td>%d</td><td>%s</td><td>%s</td><td>",
                        papplJobGetID(job), papplJobGetName(job), papplJobGetUsername(job),
                        papplJobGetImpressionsCompleted(job), status.c_str(), why.c_str());
  // Each button is a small form of its own that posts back to the Jobs page. The action values
  // must match the strings that jobAction compares.
  const auto button = [&](const char* action, const char* label) {
    papplClientHTMLStartForm(client, list->path.c_str(), false);
    papplClientHTMLPrintf(client,
                          "<input type=\"hidden\" name=\"action\" value=\"%s\"><input type=\"hidden\" "
                          "name=\"job-id\" value=\"%d\"><input type=\"submit\" value=\"%s\"></form>",
                          action, papplJobGetID(job), label);
  };
  if (cancel) button("cancel-job", "Cancel Job");
  if (hold) button("hold-job", "Hold Job");
  if (release) button("release-job", "Release Job");
  papplClientHTMLPuts(client, "</td></tr>\n");
}

// Carries out the button of a job row and returns the text for the banner. The job is looked up in
// this printer only.
std::string jobAction(pappl_client_t* client, pappl_printer_t* printer) {
  Form form(client);
  if (!form.valid()) return "Invalid form submission.";
  const char* action = form.get("action");
  const char* id = form.get("job-id");
  char* end = nullptr;
  const long number = id ? std::strtol(id, &end, 10) : 0;
  // The whole field must be a number: "12x" leaves end at the x and finds no job. An empty field
  // converts to 0, which the test for a positive number turns away. The test of id comes first
  // because end is null without it.
  pappl_job_t* job = id && !*end && number > 0 ? papplPrinterFindJob(printer, static_cast<int>(number)) : nullptr;
  if (!action || !job) return "No such job.";
  // Without a login there is no user name, but hold and release are given one to act for.
  const char* user = papplClientGetUsername(client);
  if (!user || !*user) user = "guest";
  if (!std::strcmp(action, "cancel-job")) {
    papplJobCancel(job);
    return "Job canceled.";
  }
  // "indefinite" with time 0 sets no moment of release: the job waits until someone releases it.
  if (!std::strcmp(action, "hold-job"))
    return papplJobHold(job, user, "indefinite", 0) ? "Job held." : "The job cannot be held now.";
  if (!std::strcmp(action, "release-job")) return papplJobRelease(job, user) ? "Job released." : "The job is not held.";
  return "Unknown action.";
}

bool jobsPage(pappl_client_t* client, void* data) {
  auto* printer = static_cast<pappl_printer_t*>(data);
  // True tells PAPPL that the request has been answered: when authorization fails, the call has
  // already sent its own response. The Media and Printing Defaults pages do the same.
  if (!papplClientHTMLAuthorize(client)) return true;
  std::string message;
  int first = 1;
  if (papplClientGetMethod(client) == HTTP_STATE_POST) {
    // jobAction reads the posted form itself, so the Form below is made only for a GET. After an
    // action the list starts at its first job again.
    message = jobAction(client, printer);
  } else {
    // The fields come from the address's query here. They carry no session token, so valid() is
    // not asked; the index only picks which rows to show.
    Form form(client);
    // atoi gives 0 for text that is no number, and the lower bound of 1 also catches negative
    // values.
    if (const char* index = form.get("job-index")) first = std::max(1, std::atoi(index));
  }
  const std::string cancelAll = pathOf(printer, "cancelall");
  const int count = papplPrinterGetNumberOfJobs(printer);
  // The page reloads every 10 seconds while the printer is processing and not otherwise. A null
  // label leaves out the "Cancel All Jobs" button when no job is active.
  papplClientHTMLPrinterHeader(client, printer, "Jobs", papplPrinterGetState(printer) == IPP_PSTATE_PROCESSING ? 10 : 0,
                               papplPrinterGetNumberOfActiveJobs(printer) > 0 ? "Cancel All Jobs" : nullptr,
                               cancelAll.c_str());
  banner(client, message);
  if (count == 0) {
    papplClientHTMLPuts(client, "          <p>No jobs in history.</p>\n");
    papplClientHTMLPrinterFooter(client);
    return true;
  }
  // A printer limited to one active job offers no holding. Other limits, 0 included, leave the
  // button in.
  JobList list{client, pathOf(printer, "jobs"), papplPrinterGetMaxActiveJobs(printer) != 1};
  // Drawn above and below the table. With 45 jobs it links 1-20, 21-40 and 41-45: the minimum
  // trims the last range. Up to 20 jobs fit on one page and need no links.
  const auto pager = [&] {
    if (count <= kJobsPerPage) return;
    papplClientHTMLPuts(client, "          <div class=\"pager\">");
    for (int index = 1; index <= count; index += kJobsPerPage)
      papplClientHTMLPrintf(client, " <a class=\"btn\" href=\"%s?job-index=%d\">%d-%d</a>", list.path.c_str(), index,
                            index, std::min(index + kJobsPerPage - 1, count));
    papplClientHTMLPuts(client, "</div>\n");
  };
  pager();
  papplClientHTMLPuts(client,
                      "          <table class=\"list\" summary=\"Jobs\">\n"
                      "            <thead><tr><th>Job #</th><th>Name</th><th>Owner</th><th>Pages Completed</th>"
                      "<th>Status</th><th>Reason</th><th></th></tr></thead>\n"
                      "            <tbody>\n");
  // Calls jobRow for at most kJobsPerPage jobs from position first, counted from 1. An index
  // beyond the end leaves the table without rows.
  papplPrinterIterateAllJobs(printer, jobRow, &list, first, kJobsPerPage);
  papplClientHTMLPuts(client, "            </tbody>\n          </table>\n");
  pager();
  papplClientHTMLPrinterFooter(client);
  return true;
}

// --- Media ---

// Roll widths a shop loads, up to the printer's width.
constexpr int kRollWidths[] = {17, 24, 30, 34, 36, 42, 44, 50, 54, 60};

// When the current type is not among kMediaTypes no option is marked, and browsers then show the
// first one.
void typeChooser(pappl_client_t* client, const char* name, const char* current) {
  papplClientHTMLPrintf(client, " <select name=\"%s\">", name);
  for (const char* type : kMediaTypes)
    papplClientHTMLPrintf(client, "<option value=\"%s\"%s>%s</option>", type,
                          !std::strcmp(type, current) ? " selected" : "",
                          keywordText(client, "media-type", type).c_str());
  papplClientHTMLPuts(client, "</select>");
}

// Checks all fields before anything is changed, then sets the loaded media and, from them, the
// default page. Each early return leaves the printer as it was.
std::string mediaAction(pappl_client_t* client, pappl_printer_t* printer, const PrinterDriver& driver) {
  Form form(client);
  if (!form.valid()) return "Invalid form submission.";
  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(printer, &data);
  const char* width = form.get("roll-width");
  // A missing or unreadable width becomes 0 and is refused below. Any whole inch up to the
  // printer's width passes, not just the widths the page offers.
  const int inches = width ? std::atoi(width) : 0;
  if (inches < 1 || inches > driver.widthInches) return "Choose a roll width the printer takes.";
  const auto sizes = mediaSizes(driver.widthInches);
  const char* sheet = form.get("sheet-size");
  // The name must be among this driver's sizes and also be a sheet, since the list holds other
  // sizes too; mediaPage filters its options by the same two rules.
  if (!sheet || std::find(sizes.begin(), sizes.end(), sheet) == sizes.end() || !isSheetSize(sheet))
    return "Choose a sheet size the printer takes.";
  // Falls back to the first media type when the field is missing or names neither of the first
  // two, so a bad type does not refuse the form.
  const auto type = [&](const char* field) {
    const char* value = form.get(field);
    return value && (!std::strcmp(value, kMediaTypes[0]) || !std::strcmp(value, kMediaTypes[1])) ? value
                                                                                                 : kMediaTypes[0];
  };
  const int32_t rollWidth = inches * kHundredthsPerInch;
  // The order matters: the roll must be first and the sheet second, as both pages read media_ready
  // by index. A 36-inch roll is 36 * 2540 = 91440 wide.
  pappl_media_col_t ready[2] = {mediaCol("main-roll", rollName(rollWidth), type("roll-type")),
                                mediaCol("manual", sheet, type("sheet-type"))};
  if (!papplPrinterSetReadyMedia(printer, 2, ready)) return "The printer does not take that media.";
  // A client's default page follows the source it comes from.
  data.media_default = defaultPageFor(driver, ready, data.media_default.source);
  papplPrinterSetDriverDefaults(printer, &data, 0, nullptr);
  return "Changes saved.";
}

bool mediaPage(pappl_client_t* client, void* data) {
  auto* printer = static_cast<pappl_printer_t*>(data);
  if (!papplClientHTMLAuthorize(client)) return true;
  const PrinterDriver* driver = driverOf(printer);
  // Without a driver there is no width to choose media by. False tells PAPPL that the callback
  // produced no page.
  if (!driver) return false;
  std::string message;
  if (papplClientGetMethod(client) == HTTP_STATE_POST) message = mediaAction(client, printer, *driver);
  // Read after the action, so that the form shows what the printer now holds, also when the change
  // was refused.
  pappl_pr_driver_data_t ready;
  papplPrinterGetDriverData(printer, &ready);
  // Half an inch is added to round to the nearest inch: 91400 gives 92670 / 2540 = 36, where plain
  // division would give 35 and no option would be selected.
  const int rollInches = (ready.media_ready[0].size_width + kHundredthsPerInch / 2) / kHundredthsPerInch;
  papplClientHTMLPrinterHeader(client, printer, "Media", 0, nullptr, nullptr);
  banner(client, message);
  papplClientHTMLStartForm(client, pathOf(printer, "media").c_str(), false);
  papplClientHTMLPuts(client,
                      "          <table class=\"form\">\n            <tbody>\n"
                      "              <tr><th>Main Roll:</th><td><select name=\"roll-width\">");
  // A 36-inch printer is offered the rolls from 17 to 36.
  for (const int inches : kRollWidths)
    if (inches <= driver->widthInches)
      papplClientHTMLPrintf(client, "<option value=\"%d\"%s>%d-inch roll</option>", inches,
                            inches == rollInches ? " selected" : "", inches);
  papplClientHTMLPuts(client, "</select>");
  typeChooser(client, "roll-type", ready.media_ready[0].type);
  papplClientHTMLPuts(client,
                      "<br>a page on the roll is as long as the document; the printers keep 0.2 inch margins"
                      "</td></tr>\n              <tr><th>Sheet Feed:</th><td><select name=\"sheet-size\">");
  for (const auto& size : mediaSizes(driver->widthInches)) {
    if (!isSheetSize(size)) continue;
    papplClientHTMLPrintf(client, "<option value=\"%s\"%s>%s</option>", size.c_str(),
                          size == ready.media_ready[1].size_name ? " selected" : "",
                          sizeText(client, size.c_str()).c_str());
  }
  papplClientHTMLPuts(client, "</select>");
  typeChooser(client, "sheet-type", ready.media_ready[1].type);
  papplClientHTMLPuts(client,
                      "</td></tr>\n"
                      "              <tr><th></th><td><input type=\"submit\" value=\"Save Changes\"></td></tr>\n"
                      "            </tbody>\n          </table>        </form>\n");
  papplClientHTMLPrinterFooter(client);
  return true;
}

// --- Printing defaults ---

std::string vendorDefault(pappl_printer_t* printer, const char* name) {
  // PAPPL builds this attribute set for the caller, who must delete it. The value is therefore
  // copied into text before ippDelete.
  ipp_t* attributes = papplPrinterGetDriverAttributes(printer);
  const std::string defaultName = std::string(name) + "-default";
  char text[256] = "";
  // Any value type is accepted and turned into text; an absent attribute leaves the result empty.
  if (ipp_attribute_t* value = ippFindAttribute(attributes, defaultName.c_str(), IPP_TAG_ZERO))
    ippAttributeString(value, text, sizeof text);
  ippDelete(attributes);
  return text;
}

// Saves the posted defaults. Gamma, brightness and colour table must be present and valid, or
// nothing is saved; the remaining fields are optional, and an unknown value there keeps the
// present setting.
std::string printingAction(pappl_client_t* client, pappl_printer_t* printer) {
  Form form(client);
  if (!form.valid()) return "Invalid form submission.";
  const char* gamma = form.get(kGammaAttribute);
  const char* brightness = form.get(kBrightnessAttribute);
  const char* table = form.get(kColorTableAttribute);
  if (!gamma || !brightness || !table) return "Invalid form data.";
  if (auto why = gammaTextRefusal(gamma); !why.empty()) return why + ": \"" + gamma + "\" not saved.";
  if (auto why = brightnessTextRefusal(brightness); !why.empty()) return why + ": \"" + brightness + "\" not saved.";
  // The table is loaded here, not just looked for by name, so one that cannot be loaded is refused
  // before it becomes the default. The name for "no table" skips this.
  if (std::string(table) != kNoColorTable && !printerApp().colorTables.load(table))
    return std::string("There is no colour table \"") + table + "\".";
  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(printer, &data);
  const PrinterDriver* driver = driverOf(printer);
  // The form sends the source with every save, so replacing the page each time would lose a roll
  // page chosen earlier whenever, say, only the gamma was changed.
  if (const char* source = form.get("media-source"); source && driver) {
    // A roll page already chosen stays; a change of source takes that
    // source's default page.
    if (!std::strcmp(source, "manual") ||
        (!std::strcmp(source, "main-roll") && std::strcmp(data.media_default.source, "main-roll"))) {
      const pappl_media_col_t ready[2] = {data.media_ready[0], data.media_ready[1]};
      data.media_default = defaultPageFor(*driver, ready, source);
    }
  }
  if (const char* mode = form.get("print-color-mode")) {
    if (!std::strcmp(mode, "color")) data.color_default = PAPPL_COLOR_MODE_COLOR;
    if (!std::strcmp(mode, "monochrome")) data.color_default = PAPPL_COLOR_MODE_MONOCHROME;
    if (!std::strcmp(mode, "auto")) data.color_default = PAPPL_COLOR_MODE_AUTO;
  }
  if (const char* quality = form.get("print-quality")) {
    // Turns the keyword into IPP's number, "high" into 5 for example. An unknown keyword gives a
    // value outside 3 to 5 and is dropped.
    const int value = ippEnumValue("print-quality", quality);
    if (value >= IPP_QUALITY_DRAFT && value <= IPP_QUALITY_HIGH)
      data.quality_default = static_cast<ipp_quality_t>(value);
  }
  static const struct {
    pappl_scaling_t scaling;
    const char* keyword;
  } kScalings[] = {{PAPPL_SCALING_AUTO, "auto"},
                   {PAPPL_SCALING_AUTO_FIT, "auto-fit"},
                   {PAPPL_SCALING_FILL, "fill"},
                   {PAPPL_SCALING_FIT, "fit"},
                   {PAPPL_SCALING_NONE, "none"}};
  if (const char* scaling = form.get("print-scaling"))
    for (const auto& known : kScalings)
      if (!std::strcmp(scaling, known.keyword)) data.scaling_default = known.scaling;
  if (const char* resolution = form.get("printer-resolution")) {
    // One number serves both directions. atoi stops at the first character that is no digit, so
    // "300dpi" also counts as 300; other resolutions are ignored.
    const int dpi = std::atoi(resolution);
    if (isPrinterResolution(dpi, dpi)) data.x_default = data.y_default = dpi;
  }
  cups_option_t* vendor = nullptr;
  int count = 0;
  // cupsAddOption returns the new number of options, which the next call needs to append to the
  // same array. These three are the driver's own attributes, which have no field in the driver
  // data and so travel as options.
  count = cupsAddOption(kGammaAttribute, gamma, count, &vendor);
  count = cupsAddOption(kBrightnessAttribute, brightness, count, &vendor);
  count = cupsAddOption(kColorTableAttribute, table, count, &vendor);
  const bool saved = papplPrinterSetDriverDefaults(printer, &data, count, vendor);
  // The array belongs to this function and is freed whether or not the defaults were taken.
  cupsFreeOptions(count, vendor);
  return saved ? "Changes saved." : "Bad printer defaults.";
}

// Each choice is a pair of the value posted and the text shown. The button whose value equals
// current is checked; when none matches, none is checked and the browser posts nothing for that
// name.
void radioRow(pappl_client_t* client, const char* label, const char* name,
              const std::vector<std::pair<std::string, std::string>>& choices, const std::string& current) {
  papplClientHTMLPrintf(client, "              <tr><th>%s:</th><td>", label);
  for (const auto& [value, text] : choices)
    papplClientHTMLPrintf(client, "<label><input type=\"radio\" name=\"%s\" value=\"%s\"%s> %s</label> ", name,
                          value.c_str(), value == current ? " checked" : "", text.c_str());
  papplClientHTMLPuts(client, "</td></tr>\n");
}

bool printingPage(pappl_client_t* client, void* data) {
  auto* printer = static_cast<pappl_printer_t*>(data);
  if (!papplClientHTMLAuthorize(client)) return true;
  std::string message;
  if (papplClientGetMethod(client) == HTTP_STATE_POST) message = printingAction(client, printer);
  // Read after the action, so a successful save shows at once. A refused one shows the stored
  // values again, and the typed text survives only in the banner.
  pappl_pr_driver_data_t driver;
  papplPrinterGetDriverData(printer, &driver);
  papplClientHTMLPrinterHeader(client, printer, "Printing Defaults", 0, nullptr, nullptr);
  banner(client, message);
  papplClientHTMLStartForm(client, pathOf(printer, "printing").c_str(), false);
  papplClientHTMLPuts(client, "          <table class=\"form\">\n            <tbody>\n");

  // Rounds to the nearest inch as mediaPage does, 1270 being half an inch.
  const std::string roll =
      std::to_string((driver.media_ready[0].size_width + 1270) / kHundredthsPerInch) + "-inch roll";
  const std::string sheet = sizeText(client, driver.media_ready[1].size_name) + " sheet";
  radioRow(client, "Media", "media-source", {{"main-roll", roll}, {"manual", sheet}}, driver.media_default.source);
  // Any other mode than these two is displayed as "color", and saving the form then stores colour.
  const char* mode = driver.color_default == PAPPL_COLOR_MODE_MONOCHROME ? "monochrome"
                     : driver.color_default == PAPPL_COLOR_MODE_AUTO     ? "auto"
                                                                         : "color";
  radioRow(client, "Color Mode", "print-color-mode",
           {{"auto", keywordText(client, "print-color-mode", "auto")},
            {"color", keywordText(client, "print-color-mode", "color")},
            {"monochrome", keywordText(client, "print-color-mode", "monochrome")}},
           mode);
  // ippEnumString gives "draft", "normal" or "high" for 3, 4 and 5, the same keywords the choices
  // post. The row counts in the labels have to agree with rowRepetitions.
  radioRow(client, "Quality", "print-quality",
           {{"draft", "Draft (each row 3 times)"}, {"normal", "Normal (each row twice)"}, {"high", "High (every row)"}},
           ippEnumString("print-quality", static_cast<int>(driver.quality_default)));
  // The reverse of the table in printingAction; a scaling mode added there needs a case here too,
  // or it is shown as "auto-fit".
  const char* scaling = driver.scaling_default == PAPPL_SCALING_AUTO   ? "auto"
                        : driver.scaling_default == PAPPL_SCALING_FILL ? "fill"
                        : driver.scaling_default == PAPPL_SCALING_FIT  ? "fit"
                        : driver.scaling_default == PAPPL_SCALING_NONE ? "none"
                                                                       : "auto-fit";
  radioRow(client, "Scaling", "print-scaling",
           {{"auto", keywordText(client, "print-scaling", "auto")},
            {"auto-fit", keywordText(client, "print-scaling", "auto-fit")},
            {"fill", keywordText(client, "print-scaling", "fill")},
            {"fit", keywordText(client, "print-scaling", "fit")},
            {"none", keywordText(client, "print-scaling", "none")}},
           scaling);
  // The x resolution stands for both, since printingAction sets the two alike.
  radioRow(client, "Resolution", "printer-resolution", {{"75", "75 dpi"}, {"150", "150 dpi"}, {"300", "300 dpi"}},
           std::to_string(driver.x_default));
  // The attribute's name is also the field's name, so printingAction finds the text under the same
  // constant. The limits named in the hint are those that gammaTextRefusal enforces.
  papplClientHTMLPrintf(client,
                        "              <tr><th>%s:</th><td><input type=\"text\" name=\"%s\" value=\"%s\" "
                        "inputmode=\"decimal\"> a number up to 4, not 0</td></tr>\n",
                        papplClientGetLocString(client, kGammaAttribute), kGammaAttribute,
                        vendorDefault(printer, kGammaAttribute).c_str());
  papplClientHTMLPrintf(client,
                        "              <tr><th>%s:</th><td><input type=\"text\" name=\"%s\" value=\"%s\" "
                        "inputmode=\"decimal\"> a number above 0</td></tr>\n",
                        papplClientGetLocString(client, kBrightnessAttribute), kBrightnessAttribute,
                        vendorDefault(printer, kBrightnessAttribute).c_str());
  const std::string table = vendorDefault(printer, kColorTableAttribute);
  papplClientHTMLPrintf(client, "              <tr><th>%s:</th><td><select name=\"%s\">",
                        papplClientGetLocString(client, kColorTableAttribute), kColorTableAttribute);
  // The entry for no table comes first. If the saved table has since left the library, no option
  // is selected, browsers show "None", and the next save stores that.
  std::vector<std::string> tables{std::string(kNoColorTable)};
  for (const auto& name : printerApp().colorTables.names()) tables.push_back(name);
  for (const auto& name : tables)
    papplClientHTMLPrintf(client, "<option value=\"%s\"%s>%s</option>", name.c_str(), name == table ? " selected" : "",
                          name == kNoColorTable ? "None" : name.c_str());
  papplClientHTMLPuts(client,
                      "</select></td></tr>\n"
                      "              <tr><th></th><td><input type=\"submit\" value=\"Save Changes\"></td></tr>\n"
                      "            </tbody>\n          </table>        </form>\n");
  papplClientHTMLPrinterFooter(client);
  return true;
}

// The printer goes along as the callback's data, which is the pointer that each page casts back to
// pappl_printer_t. The path includes the printer, so several printers can each have their own set
// of pages.
void addPage(pappl_printer_t* printer, const char* page, pappl_resource_cb_t callback) {
  papplSystemAddResourceCallback(papplPrinterGetSystem(printer), pathOf(printer, page).c_str(), "text/html", callback,
                                 printer);
}

}  // namespace

// Call once for each printer. The links use pathOf with the same page names as the registrations,
// so a renamed page must change in both places, and in the forms that post to it.
void addPrinterPages(pappl_printer_t* printer) {
  addPage(printer, "supplies", suppliesPage);
  addPage(printer, "jobs", jobsPage);
  addPage(printer, "media", mediaPage);
  addPage(printer, "printing", printingPage);
  papplPrinterAddLink(printer, "Supplies", pathOf(printer, "supplies").c_str(), PAPPL_LOPTIONS_STATUS);
  // The home page lists jobs without their reasons; the Jobs page has them.
  papplPrinterAddLink(printer, "Why Jobs Ended", pathOf(printer, "jobs").c_str(), PAPPL_LOPTIONS_JOB);
}

}  // namespace printerapp
