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
#include "printerapp/file_devices.h"
#include "printerapp/jobs_command.h"
#include "printerapp/pappl_hooks.h"
#include "printerapp/printer_app.h"
#include "printerapp/printer_pages.h"
#include "printerapp/printing.h"
#include "printerapp/state_file.h"

namespace printerapp {
namespace {

bool serverRequested = false;
// While the state is loaded, printers are made again as they were.
bool loadingState = false;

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

// Writes a small file of the state folder whole or not at all.
bool saveText(const std::string& path, const std::string& text) {
  const auto file = platform::newFileNamedAfter(path + ".");
  return file && file->write(text.data(), static_cast<int32_t>(text.size())) == static_cast<int32_t>(text.size()) &&
         file->commitTo(path);
}

const char* option(const char* name, int count, cups_option_t* options) { return cupsGetOption(name, count, options); }

// An unknown word gives the same level as no option at all, and "warn" itself takes that path.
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
  // The size is tested before any byte is read. The number 42 is stored low byte first after "II"
  // and high byte first after "MM", so "II" followed by 0 42 is not taken for a TIFF.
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

bool saveState(pappl_system_t* system, void* context) {
  return saveStateFile(system, *static_cast<const std::string*>(context));
}

// PAPPL's driver callback for new printers: a file:// device must follow
// the file device rules (file_devices.h) when a printer is added, by IPP or
// on the web page; a printer of the saved state is made again as it was
// (its device refuses a job that it may not take).
bool makeDriverData(pappl_system_t* system, const char* driverName, const char* deviceUri, const char* deviceId,
                    pappl_pr_driver_data_t* data, ipp_t** attributes, void* context) {
  if (!loadingState && deviceUri && !std::strncmp(deviceUri, "file:", 5) && !fileDeviceAllowed(deviceUri)) return false;
  return fillDriverData(system, driverName, deviceUri, deviceId, data, attributes, context);
}

void startQueue(pappl_printer_t* printer, void* context) {
  (void)context;
  checkPrinterJobs(printer);
}

// Once, as the server starts: the jobs queued before a restart are
// started (PAPPL looks for jobs to start only when a job comes or ends).
bool startQueues(pappl_system_t* system, void* context) {
  (void)context;
  papplSystemIteratePrinters(system, startQueue, nullptr);
  return false;
}

// PAPPL's main loop sleeps until a connection comes or its next timer is
// due (up to 30 seconds): this one lets it see a shutdown request or a
// SIGTERM within a second.
bool heartbeat(pappl_system_t* system, void* context) {
  (void)system, (void)context;
  return true;
}

void countActiveJobs(pappl_printer_t* printer, void* count) {
  *static_cast<int*>(count) += papplPrinterGetNumberOfActiveJobs(printer);
}

// A private server (started by a sub-command when none runs) ends once it
// has had no jobs for kPrivateServerIdle: it is there for that command.
constexpr int kPrivateServerIdle = 10;
bool endWhenIdle(pappl_system_t* system, void* context) {
  auto* idleSeconds = static_cast<int*>(context);
  int active = 0;
  papplSystemIteratePrinters(system, countActiveJobs, &active);
  *idleSeconds = active ? 0 : *idleSeconds + 1;
  if (*idleSeconds < kPrivateServerIdle) return true;
  papplLog(system, PAPPL_LOGLEVEL_INFO, "Private server without jobs for %d seconds: shutting down.",
           kPrivateServerIdle);
  papplSystemShutdown(system);
  return false;
}

// Listens on the address the options name. The loopback name and "*" are
// the IPv4 and IPv6 addresses each: the IPv4 one must be had (a server
// that got only [::1] would be reached by almost no client), the IPv6 one
// where the machine has it.
bool listen(pappl_system_t* system, std::string_view name, int port) {
  const char* ipv4 = nullptr;
  const char* ipv6 = nullptr;
  if (name == "localhost") ipv4 = "127.0.0.1", ipv6 = "[::1]";
  if (name == "*") ipv4 = "0.0.0.0", ipv6 = "[::]";
  const std::string text(name);
  if (!ipv4) {
    if (papplSystemAddListeners(system, text.c_str())) return true;
    fprintf(stderr, "korvo-printer: cannot listen on %s%s%s: %s\n", text.c_str(), port ? ":" : "",
            port ? std::to_string(port).c_str() : "", cupsLastErrorString());
    return false;
  }
  if (!papplSystemAddListeners(system, ipv4)) {
    if (port) fprintf(stderr, "korvo-printer: cannot listen on %s:%d: %s\n", ipv4, port, cupsLastErrorString());
    else fprintf(stderr, "korvo-printer: no free port on %s: %s\n", ipv4, cupsLastErrorString());
    return false;
  }
  if (!papplSystemAddListeners(system, ipv6))
    papplLog(system, PAPPL_LOGLEVEL_WARN, "Not listening on %s:%d: %s", ipv6, papplSystemGetHostPort(system),
             cupsLastErrorString());
  return true;
}

}  // namespace

std::string stateFolder(const char* serviceState, const char* xdgStateHome, const char* home) {
  // systemd's StateDirectory= (the first, where it names more than one).
  if (serviceState && serviceState[0] == '/') {
    const std::string folders = serviceState;
    return folders.substr(0, folders.find(':'));
  }
  // XDG: a relative path in the variable is to be ignored.
  if (xdgStateHome && xdgStateHome[0] == '/') return std::string(xdgStateHome) + "/korvo-printer";
  if (home && home[0] == '/') return std::string(home) + "/.local/state/korvo-printer";
  return {};
}

// Walks the words as PAPPL does, so that a value which happens to read "server" is not taken for
// the sub-command. The first listed sub-command settles it: in "submit -d plotter server" the
// answer is false at "submit".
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
  const std::string folder = stateFolder(getenv("STATE_DIRECTORY"), getenv("XDG_STATE_HOME"), getenv("HOME"));
  const bool serving = serverRequested;
  const bool privateServer = option("private-server", count, options) != nullptr;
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
  // The job folders last named stay in the state folder, for the next
  // server and for a private one (which PAPPL starts without options).
  const std::string foldersFile = folder + "/job-folders";
  if (serving) platform::removeFilesNamedAfter(foldersFile + ".");
  std::string foldersValue;
  if (const char* value = option("job-folders", count, options)) {
    foldersValue = value;
  } else if (const auto saved = platform::readHostFile(foldersFile, 64 * 1024)) {
    foldersValue.assign(saved->begin(), saved->end());
    while (!foldersValue.empty() && foldersValue.back() == '\n') foldersValue.pop_back();
  }
  std::string bad;
  auto folders = parseJobFolders(foldersValue, bad);
  if (!bad.empty()) {
    fprintf(stderr, "korvo-printer: a job folder is an absolute path, not \"%s\"\n", bad.c_str());
    return nullptr;
  }
  setJobFolders(std::move(folders));
  if (serving && option("job-folders", count, options) && !saveText(foldersFile, foldersValue + "\n")) {
    fprintf(stderr, "korvo-printer: cannot keep the job folders in %s: %s\n", foldersFile.c_str(),
            std::strerror(errno));
    return nullptr;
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
                               makeDriverData, &app);
  papplSystemSetMIMECallback(system, documentFormat, nullptr);
  papplSystemAddMIMEFilter(system, "image/tiff", "application/vnd.hp-pcl", printTiffDocument, nullptr);
  papplSystemAddMIMEFilter(system, "image/pwg-raster", "application/vnd.hp-pcl", printRasterFile, nullptr);
  papplSystemAddMIMEFilter(system, "image/urf", "application/vnd.hp-pcl", printRasterFile, nullptr);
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
  if (!privateServer && !printerapp::listen(system, listenName, port)) {
    papplSystemDelete(system);
    return nullptr;
  }
  for (const auto& hook : engagePapplHooks()) {
    if (hook.inPlace) papplLog(system, PAPPL_LOGLEVEL_DEBUG, "PAPPL hook %s: in place.", hook.name.c_str());
    else
      papplLog(system, PAPPL_LOGLEVEL_WARN, "PAPPL hook %s: not in place, %s.", hook.name.c_str(),
               hook.without.c_str());
  }
  setDeviceLog(system);
  static std::string stateFile = folder + "/korvo-printer.state";
  loadingState = true;
  loadStateFile(system, stateFile);
  loadingState = false;
  papplSystemIteratePrinters(
      system, [](pappl_printer_t* printer, void*) { correctLoadedMedia(printer); }, nullptr);
  if (!app.advertised) {
    papplSystemSetDNSSDName(system, nullptr);
    papplSystemIteratePrinters(system, keepOffTheNetwork, &app);
  }
  papplSystemSetSaveCallback(system, saveState, &stateFile);
  papplSystemAddTimerCallback(system, time(nullptr), 0, startQueues, nullptr);
  papplSystemAddTimerCallback(system, time(nullptr) + 1, 1, heartbeat, nullptr);
  if (privateServer) {
    static int idleSeconds = 0;
    papplSystemAddTimerCallback(system, time(nullptr) + 1, 1, endWhenIdle, &idleSeconds);
  }
  app.stalls.start(app.stallTime);
  return system;
}

int printerApplicationMain(int argc, char* argv[], const char* version) {
  // A client or a network printer that goes away mid-write must not end
  // the server: writes to its socket fail with EPIPE instead.
  signal(SIGPIPE, SIG_IGN);
  serverRequested = runsServer(argc, argv);
  // The file devices are the program's own; PAPPL keeps the first scheme
  // of a name, so they come before anything asks PAPPL about devices.
  registerFileDevices();
  if (!addPapplDeviceSchemes())
    fprintf(stderr, "korvo-printer: PAPPL's network and USB devices are not there (another PAPPL than 1.3?)\n");
  // Every page needs a footer: PAPPL 1.3 looks a missing one up in the
  // localized strings and crashes once the system has any.
  static const std::string footer =
      std::string("Korvo Printer ") + version + ": the HP DesignJet 650C and the Encad NovaJet over IPP.";
  return papplMainloop(argc, argv, version, footer.c_str(), papplDriverCount(), papplDrivers(), driverForDevice,
                       makeDriverData, "jobs", listJobs, createSystem, nullptr, nullptr);
}

}  // namespace printerapp
