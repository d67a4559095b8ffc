#include "printerapp/server.h"

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/dos/host_file.h"
#include "printerapp/color_tables_page.h"
#include "printerapp/document_filters.h"
#include "printerapp/drivers.h"
#include "printerapp/printer_app.h"
#include "printerapp/printer_pages.h"
#include "printerapp/printing.h"

namespace printerapp {
namespace {

bool serverRequested = false;

// Labels of the vendor attributes and their values on the web pages.
constexpr const char* kStrings =
    "\"korvo-gamma\" = \"Gamma (error diffusion strength, 1 normal)\";\n"
    "\"korvo-brightness\" = \"Brightness (above 1 lighter)\";\n"
    "\"korvo-color-table\" = \"Color Table\";\n"
    "\"korvo-color-table.none\" = \"None\";\n"
    "\"Color Tables\" = \"Color Tables\";\n";

// Makes the folder and the missing folders above it, private to the user;
// false when it is not there afterwards.
bool makeFolders(const std::string& path) {
  platform::makePrivateFolders(path);
  return platform::isHostFolder(path);
}

const char* option(const char* name, int count, cups_option_t* options) { return cupsGetOption(name, count, options); }

pappl_loglevel_t logLevel(const char* value) {
  if (!value) return PAPPL_LOGLEVEL_WARN;
  const std::string_view level = value;
  if (level == "fatal") return PAPPL_LOGLEVEL_FATAL;
  if (level == "error") return PAPPL_LOGLEVEL_ERROR;
  if (level == "info") return PAPPL_LOGLEVEL_INFO;
  if (level == "debug") return PAPPL_LOGLEVEL_DEBUG;
  return PAPPL_LOGLEVEL_WARN;
}

// TIFF by its byte-order mark and magic number, printer-ready PCL by the
// escape that starts every job of both families.
const char* documentFormat(const unsigned char* header, size_t size, void* context) {
  (void)context;
  if (size >= 4 && ((header[0] == 'I' && header[1] == 'I' && header[2] == 42 && header[3] == 0) ||
                    (header[0] == 'M' && header[1] == 'M' && header[2] == 0 && header[3] == 42)))
    return "image/tiff";
  if (size >= 2 && header[0] == 0x1B && (header[1] == 'E' || header[1] == '*')) return "application/vnd.hp-pcl";
  return nullptr;
}

// A server on the loopback address is not advertised: no machine of the
// network could reach the printers it would name.
void keepOffTheNetwork(pappl_printer_t* printer, void* context) {
  if (!static_cast<PrinterApp*>(context)->advertised) papplPrinterSetDNSSDName(printer, nullptr);
}

void printerCreated(pappl_printer_t* printer, void* context) {
  papplPrinterAddLink(printer, "Color Tables", kColorTablesPath,
                      static_cast<pappl_loptions_t>(PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_PRINTER));
  setUpPrinter(printer);
  addPrinterPages(printer);
  keepOffTheNetwork(printer, context);
}

bool checkStalls(pappl_system_t* system, void* context) {
  (void)system;
  auto* app = static_cast<PrinterApp*>(context);
  app->stalls.check(app->stallTime);
  return true;
}

bool saveState(pappl_system_t* system, void* context) {
  return papplSystemSaveState(system, static_cast<const std::string*>(context)->c_str());
}

}  // namespace

std::string stateFolder(const char* xdgStateHome, const char* home) {
  // XDG: a relative path in the variable is to be ignored.
  if (xdgStateHome && xdgStateHome[0] == '/') return std::string(xdgStateHome) + "/korvo-printer";
  if (home && home[0] == '/') return std::string(home) + "/.local/state/korvo-printer";
  return {};
}

bool runsServer(int argc, char* argv[]) {
  static constexpr std::string_view kValued = "dhjmnotuv";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") return false;
    if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
      // PAPPL reads each option letter from the argument's first letter on.
      if (kValued.find(arg[1]) != std::string_view::npos) i += static_cast<int>(arg.size()) - 1;
      continue;
    }
    if (arg.starts_with("--") || arg == "-") continue;
    // clang-format off
    static constexpr std::string_view kSubcommands[] = {
        "add",  "autoadd", "cancel", "default", "delete", "devices",  "drivers", "jobs",  "modify",
        "options", "pause", "printers", "resume", "server",  "shutdown", "status",  "submit"};
    // clang-format on
    for (const auto subcommand : kSubcommands)
      if (arg == subcommand) return arg == "server";
  }
  return false;
}

pappl_system_t* createSystem(int count, cups_option_t* options, void* context) {
  (void)context;
  const std::string folder = stateFolder(getenv("XDG_STATE_HOME"), getenv("HOME"));
  const bool serving = serverRequested;
  if (folder.empty() || !makeFolders(folder + "/spool") || !makeFolders(folder + "/color-tables")) {
    fprintf(stderr, "korvo-printer: cannot make the state folder %s: %s\n",
            folder.empty() ? "(neither XDG_STATE_HOME nor HOME is set)" : folder.c_str(), std::strerror(errno));
    return nullptr;
  }
  static PrinterApp app(folder);
  setPrinterApp(&app);
  if (const char* seconds = option("stall-time", count, options)) {
    const long value = strtol(seconds, nullptr, 10);
    if (value > 0) app.stallTime = std::chrono::seconds(value);
  }

  const char* listen = option("listen-hostname", count, options);
  if (!listen) listen = "localhost";
  const std::string_view listenName = listen;
  const bool loopback = listenName == "localhost" || listenName == "127.0.0.1" || listenName == "[::1]";
  int port = 0;
  if (const char* value = option("server-port", count, options)) {
    char* end = nullptr;
    errno = 0;
    const long number = strtol(value, &end, 10);
    if (errno || *end || number < 0 || number > 65535) {
      fprintf(stderr, "korvo-printer: bad server-port value \"%s\"\n", value);
      return nullptr;
    }
    port = static_cast<int>(number);
  }
  const std::string logDefault = serving ? folder + "/korvo-printer.log" : std::string("-");
  const char* logFile = option("log-file", count, options);
  if (!logFile) logFile = logDefault.c_str();

  // On the loopback address only this machine can connect: no TLS and no
  // DNS-SD subtypes for the network.
  pappl_soptions_t soptions = PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_WEB_LOG;
  if (loopback) soptions |= PAPPL_SOPTIONS_NO_TLS;
  pappl_system_t* system = papplSystemCreate(
      soptions, "Korvo Printer", port, loopback ? nullptr : "_print,_universal", (folder + "/spool").c_str(), logFile,
      logLevel(option("log-level", count, options)), option("auth-service", count, options), false);
  if (!system) return nullptr;
  if (const char* group = option("admin-group", count, options)) papplSystemSetAdminGroup(system, group);
  if (const char* host = option("server-hostname", count, options)) {
    papplSystemSetHostName(system, host);
  } else if (loopback) {
    papplSystemSetHostName(system, "localhost");
  }

  app.advertised = !loopback;
  if (!app.advertised) papplSystemSetDNSSDName(system, nullptr);
  papplSystemSetPrinterDrivers(system, papplDriverCount(), papplDrivers(), driverForDevice, printerCreated,
                               fillDriverData, &app);
  papplSystemSetMIMECallback(system, documentFormat, nullptr);
  papplSystemAddMIMEFilter(system, "image/tiff", "application/vnd.hp-pcl", printTiffDocument, nullptr);
  papplSystemAddMIMEFilter(system, "application/pdf", "application/vnd.hp-pcl", printPdfDocument, nullptr);
  papplSystemAddMIMEFilter(system, "application/postscript", "application/vnd.hp-pcl", printPdfDocument, nullptr);
  // Found before PAPPL's own filters of these, which never end on a damaged file.
  papplSystemAddMIMEFilter(system, "image/png", "application/vnd.hp-pcl", printImageDocument, nullptr);
  papplSystemAddMIMEFilter(system, "image/jpeg", "application/vnd.hp-pcl", printImageDocument, nullptr);
  // The labels are read into the system's localization and the resource
  // goes again: with a strings resource PAPPL 1.3.1 adds its language to
  // the printer's attributes once more on every request.
  papplSystemAddStringsData(system, "/en.strings", "en", kStrings);
  papplSystemRemoveResource(system, "/en.strings");
  papplSystemAddResourceCallback(system, kColorTablesPath, "text/html", serveColorTablesPage, &app);
  papplSystemAddLink(system, "Color Tables", kColorTablesPath,
                     static_cast<pappl_loptions_t>(PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_CONFIGURATION));
  if (!serving) return system;

  // A server started by another sub-command is private: PAPPL's own socket only.
  if (!option("private-server", count, options)) {
    const char* listenOn = listenName == "*" ? nullptr : listen;
    if (!papplSystemAddListeners(system, listenOn)) {
      fprintf(stderr, "korvo-printer: cannot listen on %s%s%s\n", listen, port ? ":" : "",
              port ? std::to_string(port).c_str() : "");
      papplSystemDelete(system);
      return nullptr;
    }
  }
  static std::string stateFile = folder + "/korvo-printer.state";
  papplSystemLoadState(system, stateFile.c_str());
  papplSystemIteratePrinters(
      system, [](pappl_printer_t* printer, void*) { correctLoadedMedia(printer); }, nullptr);
  if (!app.advertised) {
    papplSystemSetDNSSDName(system, nullptr);
    papplSystemIteratePrinters(system, keepOffTheNetwork, &app);
  }
  papplSystemSetSaveCallback(system, saveState, &stateFile);
  papplSystemAddTimerCallback(system, time(nullptr) + 1, 1, checkStalls, &app);
  return system;
}

int printerApplicationMain(int argc, char* argv[], const char* version) {
  // A client or a network printer that goes away mid-write must not end
  // the server: writes to its socket fail with EPIPE instead.
  signal(SIGPIPE, SIG_IGN);
  serverRequested = runsServer(argc, argv);
  // Every page needs a footer: PAPPL 1.3 looks a missing one up in the
  // localized strings and crashes once the system has any.
  static const std::string footer =
      std::string("Korvo Printer ") + version + ": the HP DesignJet 650C and the Encad NovaJet over IPP.";
  return papplMainloop(argc, argv, version, footer.c_str(), papplDriverCount(), papplDrivers(), driverForDevice,
                       fillDriverData, nullptr, nullptr, createSystem, nullptr, nullptr);
}

}  // namespace printerapp
