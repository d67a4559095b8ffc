/*
 * Serves the web page on which colour tables are looked at, added and removed. A POST is carried
 * out first and leaves only a message; the page is then built in the same way as for a GET, from
 * the library's folder and the printers' current defaults, so it already shows the result. The
 * printers are visited through PAPPL callbacks, which get their state through a data pointer. A
 * table that is some printer's default is not removed.
 */
#include "printerapp/color_tables_page.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "converter/halftone/cmyk_line.h"
#include "platform/dos/host_file.h"
#include "printerapp/color_table_library.h"
#include "printerapp/drivers.h"
#include "printerapp/printer_app.h"

namespace printerapp {
namespace {

// PAPPL reads at most 2 MB of a form: a larger upload is refused by its
// size, and read to its end (up to a limit) so that the answer arrives.
constexpr off_t kLargestForm = 2 * 1024 * 1024;
// Past this much the rest of the upload stays unread and the answer is sent anyway, so one request
// cannot keep the loop going without end.
constexpr off_t kLargestDrained = 256 * 1024 * 1024;

// Reads an uploaded file (PAPPL keeps it in a temporary file), all of it:
// it is smaller than the largest form.
std::vector<uint8_t> uploadedBytes(const char* path) {
  // A form without a file gives no bytes, as does a file that cannot be read; store then refuses
  // them by their length.
  if (path == nullptr) return {};
  return platform::readHostFile(path, static_cast<size_t>(kLargestForm)).value_or(std::vector<uint8_t>{});
}

// The table name a form gives: its text made a name as a file's would be,
// a slash in it a word break, never a folder.
std::string nameFromForm(const char* given) {
  if (!given) return {};
  std::string text = given;
  std::replace(text.begin(), text.end(), '/', ' ');
  std::replace(text.begin(), text.end(), '\\', ' ');
  // The added ending is what colorTableNameFor cuts off. Without it a typed "matte_v2.1" would
  // lose its ".1". "Photo/Glossy" becomes "Photo Glossy.tbl" and then "photo-glossy".
  return colorTableNameFor(text + ".tbl");
}

// The printers whose default is the table, by name.
std::string printersUsing(pappl_system_t* system, const std::string& table) {
  struct Search {
    const std::string& table;
    std::string printers;
  } search{table, {}};
  papplSystemIteratePrinters(
      system,
      [](pappl_printer_t* printer, void* data) {
        auto* found = static_cast<Search*>(data);
        // The attributes are a copy that the caller must delete. The value found below points into
        // them, so it is compared before ippDelete.
        ipp_t* attributes = papplPrinterGetDriverAttributes(printer);
        ipp_attribute_t* chosen = ippFindAttribute(attributes, "korvo-color-table-default", IPP_TAG_ZERO);
        const char* value = chosen ? ippGetString(chosen, 0, nullptr) : nullptr;
        if (value && found->table == value)
          found->printers += (found->printers.empty() ? "" : ", ") + std::string(papplPrinterGetName(printer));
        ippDelete(attributes);
      },
      &search);
  return search.printers;
}

// What a POST asks for; the message to show.
std::string handleForm(pappl_client_t* client) {
  http_t* http = papplClientGetHTTP(client);
  // The length is checked before papplClientGetForm reads the body. Returning from here leaves no
  // form options to free.
  if (const off_t length = httpGetLength2(http); length > kLargestForm) {
    char buffer[65536];
    for (off_t drained = 0; drained < kLargestDrained;) {
      const ssize_t got = httpRead2(http, buffer, sizeof buffer);
      if (got <= 0) break;
      drained += got;
    }
    return "The upload is " + std::to_string(length) + " bytes: a colour table is exactly 2048 bytes.";
  }
  cups_option_t* form = nullptr;
  const int count = papplClientGetForm(client, &form);
  std::string message;
  // Gives null for a field the form lacks. The texts belong to the form's options, so they are
  // good only until cupsFreeOptions; the message keeps copies.
  const auto value = [&](const char* name) { return cupsGetOption(name, count, form); };
  const ColorTableLibrary& library = printerApp().colorTables;
  if (count == 0) {
    message = "Invalid form data.";
  } else if (!papplClientIsValidForm(client, count, form)) {
    // Each form that papplClientHTMLStartForm opens carries a session token, which is checked here
    // before the action is looked at, so a form without it changes nothing.
    message = "Invalid form submission.";
  } else if (const char* action = value("action"); action && !std::string(action).compare("add")) {
    const std::string name = nameFromForm(value("name"));
    const auto bytes = uploadedBytes(value("table"));
    // Browsers send a checkbox only when it is ticked, so its presence counts, not its value.
    const bool replace = value("replace") != nullptr;
    // Also the case for a name with nothing usable in it, such as "***".
    if (name.empty()) {
      message = "Give the table a name.";
    } else if (const std::string why = library.store(name, bytes, replace); !why.empty()) {
      message = why + ".";
    } else {
      message = "Table \"" + name + "\" added.";
      // Called only once the file is in place, and likewise after a removal, as the set of names
      // has then changed.
      refreshColorTableChoices(papplClientGetSystem(client));
    }
  } else if (action && !std::string(action).compare("remove")) {
    // Taken as it is, without nameFromForm: the page's hidden field holds a listed name, and the
    // library checks it again.
    const char* name = value("name");
    // Looked up before the removal: otherwise a printer's default could name a table that load no
    // longer finds.
    const std::string users = name ? printersUsing(papplClientGetSystem(client), name) : std::string();
    if (!users.empty()) {
      message = std::string("Table \"") + name + "\" is the default of " + users +
                ": choose another on its Printing Defaults page first.";
    } else if (name && library.remove(name)) {
      message = std::string("Table \"") + name + "\" removed.";
      refreshColorTableChoices(papplClientGetSystem(client));
    } else {
      message = "No such table.";
    }
  } else {
    message = "Unknown action.";
  }
  cupsFreeOptions(count, form);
  return message;
}

// The four ink curves of a table (levels held to 0..255), input across.
void showCurves(pappl_client_t* client, const halftone::ColorTable& table) {
  // Indexed by ink number, in the order cyan, magenta, yellow, black; it needs an entry for each
  // of the kInkCount inks.
  static const char* const kInkColours[] = {"#00a0e0", "#e0007a", "#e8c800", "#202020"};
  // The view is 4 units wider than the 256-unit square on each side, so that curves running along
  // an edge are not clipped. The dashed diagonal is where level equals input.
  papplClientHTMLPuts(client,
                      "<svg class=\"curves\" width=\"192\" height=\"192\" viewBox=\"-4 -4 264 264\" "
                      "xmlns=\"http://www.w3.org/2000/svg\"><rect x=\"0\" y=\"0\" width=\"256\" height=\"256\" "
                      "fill=\"#fff\" stroke=\"#888\"/><line x1=\"0\" y1=\"256\" x2=\"256\" y2=\"0\" "
                      "stroke=\"#ccc\" stroke-dasharray=\"4\"/>");
  for (int ink = 0; ink < halftone::kInkCount; ++ink) {
    std::string points;
    // Every third input is enough for a smooth line at this size and keeps the page small.
    for (int input = 0; input < 256; input += 3) {
      const int level = std::clamp<int>(table.level(ink, input), 0, 255);
      // SVG counts y downwards, so the level is turned over: level 64 at input 129 gives the point
      // "129,191".
      points += std::to_string(input) + "," + std::to_string(255 - level) + " ";
    }
    const int last = std::clamp<int>(table.level(ink, 255), 0, 255);
    points += "255," + std::to_string(255 - last);
    papplClientHTMLPrintf(client, "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"3\" points=\"%s\"/>",
                          kInkColours[ink], points.c_str());
  }
  papplClientHTMLPuts(client, "</svg>");
}

struct PrinterLinks {
  pappl_client_t* client;
};

// Called by PAPPL once for each printer while the page is being written; it sends one list item
// with a link to the printer's defaults page and the table chosen there.
void listPrinter(pappl_printer_t* printer, void* data) {
  auto* links = static_cast<PrinterLinks*>(data);
  char path[1024];
  papplPrinterGetPath(printer, "printing", path, sizeof path);
  ipp_t* attributes = papplPrinterGetDriverAttributes(printer);
  // Stays "none" for a printer without the attribute.
  char chosen[256] = "none";
  if (ipp_attribute_t* value = ippFindAttribute(attributes, "korvo-color-table-default", IPP_TAG_ZERO))
    ippAttributeString(value, chosen, sizeof chosen);
  // The value has been copied into the local buffer, so the attributes can go before it is
  // printed.
  ippDelete(attributes);
  papplClientHTMLPrintf(links->client, "<li><a href=\"%s\">%s</a>: %s</li>\n", path, papplPrinterGetName(printer),
                        chosen);
}

}  // namespace

// False only when the response could not be started; otherwise the request counts as answered.
bool serveColorTablesPage(pappl_client_t* client, void* context) {
  (void)context;
  // When this fails, PAPPL has already sent its own answer, so nothing more may be written. It
  // comes before the form is handled, so no table changes without authorization.
  if (!papplClientHTMLAuthorize(client)) return true;
  std::string message;
  if (papplClientGetMethod(client) == HTTP_STATE_POST) message = handleForm(client);

  if (!papplClientRespond(client, HTTP_STATUS_OK, nullptr, "text/html", 0, 0)) return false;
  papplClientHTMLHeader(client, "Color Tables", 0);
  papplClientHTMLPuts(client,
                      "    <div class=\"content\">\n"
                      "      <div class=\"row\">\n"
                      "        <div class=\"col-12\">\n"
                      "          <h1 class=\"title\">Color Tables</h1>\n");
  if (!message.empty()) {
    papplClientHTMLPuts(client, "          <div class=\"banner\">");
    // The message can repeat a name just as the form sent it, so it is escaped;
    // papplClientHTMLPuts would send it as markup.
    papplClientHTMLEscape(client, message.c_str(), 0);
    papplClientHTMLPuts(client, "</div>\n");
  }
  papplClientHTMLPuts(client,
                      "          <p>A colour table gives, for each ink, the level to print for every input level "
                      "(Korvo's 2048-byte table files). The curves show cyan, magenta, yellow and black, input "
                      "across, level up; the dashed line is no correction.</p>\n"
                      "          <p>Each printer's table is chosen on its Printing Defaults page; a job can name "
                      "another with <code>korvo-color-table</code>.</p>\n"
                      "          <ul>\n");
  PrinterLinks links{client};
  papplSystemIteratePrinters(papplClientGetSystem(client), listPrinter, &links);
  papplClientHTMLPuts(client, "          </ul>\n        </div>\n      </div>\n      <div class=\"row\">\n");

  const ColorTableLibrary& library = printerApp().colorTables;
  // Read after the form was handled, so a table just added is in the list and one just removed is
  // not.
  const auto names = library.names();
  if (names.empty()) {
    papplClientHTMLPuts(client, "        <div class=\"col-12\"><p>No tables yet.</p></div>\n");
  }
  for (const auto& name : names) {
    papplClientHTMLPuts(client, "        <div class=\"col-4\">\n          <h2 class=\"title\">");
    papplClientHTMLEscape(client, name.c_str(), 0);
    papplClientHTMLPuts(client, "</h2>\n          ");
    // A file of the wrong length gets no curves but keeps its heading and Remove button, so it can
    // be deleted from here.
    if (const auto table = library.load(name)) showCurves(client, *table);
    papplClientHTMLStartForm(client, kColorTablesPath, false);
    papplClientHTMLPrintf(client,
                          "<input type=\"hidden\" name=\"action\" value=\"remove\"><input type=\"hidden\" "
                          "name=\"name\" value=\"%s\"><input type=\"submit\" value=\"Remove\"></form>\n"
                          "        </div>\n",
                          name.c_str());
  }
  papplClientHTMLPuts(client,
                      "      </div>\n"
                      "      <div class=\"row\">\n"
                      "        <div class=\"col-12\">\n"
                      "          <h2 class=\"title\">Add a Table</h2>\n");
  // True makes this a multipart form, which a file upload needs; the Remove forms send plain
  // fields and pass false.
  papplClientHTMLStartForm(client, kColorTablesPath, true);
  papplClientHTMLPuts(client,
                      "<input type=\"hidden\" name=\"action\" value=\"add\">\n"
                      "          <table class=\"form\"><tbody>\n"
                      "            <tr><th><label for=\"name\">Name:</label></th><td><input type=\"text\" "
                      "name=\"name\" id=\"name\" placeholder=\"photo-glossy\" required></td></tr>\n"
                      "            <tr><th><label for=\"table\">File:</label></th><td><input type=\"file\" "
                      "name=\"table\" id=\"table\" required> (2048 bytes)</td></tr>\n"
                      "            <tr><th></th><td><label><input type=\"checkbox\" name=\"replace\"> Replace a "
                      "table of that name</label></td></tr>\n"
                      "            <tr><th></th><td><input type=\"submit\" value=\"Add Table\"></td></tr>\n"
                      "          </tbody></table></form>\n"
                      "        </div>\n"
                      "      </div>\n"
                      "    </div>\n");
  papplClientHTMLFooter(client);
  return true;
}

}  // namespace printerapp
