// The program in front of PAPPL 1.3.1's own functions. libpappl exports
// its internal functions and calls them through the dynamic linker, so
// each function below, exported by the executable under the same name
// (printerapp/CMakeLists.txt), is the one PAPPL calls; it calls PAPPL's
// (found with dlsym(RTLD_NEXT)) where PAPPL's is to run. engagePapplHooks
// checks at start that each is in place; where one is not (another PAPPL),
// PAPPL's behaviour stands and the log says so.
//
// - _papplJobProcess, the thread of every job PAPPL starts: PAPPL can start
//   one job on two threads, or a job while the last one still closes the
//   device (job_scheduling.h). The thread runs the job only when the
//   scheduling guard lets it.
// - _papplJobCopyDocumentData, which reads a request's document: PAPPL
//   reads PWG and Apple raster from the client's connection while it
//   prints, refuses it (server-error-busy) while the printer prints
//   another job, and lets such a job be started twice; the program spools
//   it as every other format (raster_spool.h).
// - _papplClientIsAuthorizedForGroup, the access check of every
//   administrative request: PAPPL lets every user on the server's local
//   socket (world-writable, in /run or $TMPDIR) manage printers; the
//   program lets only the server's own user and root do so there.
// - papplDeviceIsSupported, asked when a printer is added over IPP: PAPPL
//   takes any writable file:// path; the program's rules (file_devices.h)
//   decide.
// - papplPrinterCreate, for every printer added: PAPPL gives a new printer
//   its number only after it has written the printer's "printer-id"
//   attribute, which then says 0 until the next start, so that the
//   delete and default sub-commands (which ask for it) fail with
//   "Unable to get information for printer". A new printer is given its
//   number here, the next one after every printer there is.
// - avahi_service_browser_new, from PAPPL's DNS-SD device listing: without
//   a running avahi daemon PAPPL passes it no client, and avahi then ends
//   the program with an assertion; no client now means no browsing.
// - ippDelete, ippDeleteAttribute, ippDeleteValues, ippCopyAttribute,
//   ippCopyAttributes, ippAddCollection(s) and ippSetCollection, libcups's
//   functions that count the uses of a collection: a collection copied
//   into another message is shared, and its count is a plain integer.
//   PAPPL copies the printers' collections (media-col-database and the
//   like) into every Get-Printer-Attributes answer and every copy of the
//   driver attributes, under a read lock, from many threads at once, and
//   deletes them likewise; counts lost that way free a collection that
//   another message still holds (the crash of many clients at once). These
//   functions run one at a time.
//
// PAPPL's internal functions that the program calls: _papplJobSubmitFile
// (queues a spooled raster job), _papplPrinterCheckJobs (starts the queue
// after a restart), _papplDeviceAddNetworkSchemes and _papplDeviceAddUSBScheme
// (the device schemes beside the program's own file scheme).
#include "printerapp/pappl_hooks.h"

#include <avahi-client/lookup.h>
#include <dlfcn.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/dos/host_users.h"
#include "printerapp/file_devices.h"
#include "printerapp/job_scheduling.h"
#include "printerapp/raster_spool.h"

namespace printerapp {
namespace {

template <typename Function>
Function* papplsOwn(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

using JobProcess = void*(pappl_job_t*);
using CopyDocumentData = void(pappl_client_t*, pappl_job_t*);
using IsAuthorizedForGroup = http_status_t(pappl_client_t*, bool, const char*, gid_t);
using DeviceIsSupported = bool(const char*);
using PrinterCreate = pappl_printer_t*(pappl_system_t*, int, const char*, const char*, const char*, const char*);
using BrowserNew = AvahiServiceBrowser*(AvahiClient*, AvahiIfIndex, AvahiProtocol, const char*, const char*,
                                        AvahiLookupFlags, AvahiServiceBrowserCallback, void*);
using CheckJobs = void(pappl_printer_t*);
using AddSchemes = void();

JobProcess* const realJobProcess = papplsOwn<JobProcess>("_papplJobProcess");
CopyDocumentData* const realCopyDocumentData = papplsOwn<CopyDocumentData>("_papplJobCopyDocumentData");
IsAuthorizedForGroup* const realIsAuthorized = papplsOwn<IsAuthorizedForGroup>("_papplClientIsAuthorizedForGroup");
DeviceIsSupported* const realDeviceIsSupported = papplsOwn<DeviceIsSupported>("papplDeviceIsSupported");
PrinterCreate* const realPrinterCreate = papplsOwn<PrinterCreate>("papplPrinterCreate");
BrowserNew* const realBrowserNew = papplsOwn<BrowserNew>("avahi_service_browser_new");
const SubmitFile realSubmitFile = papplsOwn<void(pappl_job_t*, const char*)>("_papplJobSubmitFile");
CheckJobs* const realCheckJobs = papplsOwn<CheckJobs>("_papplPrinterCheckJobs");

// Whether PAPPL's calls of `name` come to `hook`: the executable's
// function is the first of that name, and PAPPL has its own behind it.
bool inFront(const char* name, void* hook, void* own) { return own && dlsym(RTLD_DEFAULT, name) == hook; }

// The lock of the collection counts: recursive (libcups's own calls of
// these functions come here too), never destroyed (detached threads may
// still delete messages while the program exits).
std::recursive_mutex& collectionCounts() {
  static auto* mutex = new std::recursive_mutex;
  return *mutex;
}

}  // namespace
}  // namespace printerapp

using namespace printerapp;

extern "C" {

void* _papplJobProcess(pappl_job_t* job) {
  if (!realJobProcess) return nullptr;
  pappl_system_t* const system = papplPrinterGetSystem(papplJobGetPrinter(job));
  const auto entry = scheduling::enterJob(job);
  if (!entry) return nullptr;
  realJobProcess(job);
  // PAPPL leaves a job pending only when the server stopped before it
  // started it; the job itself is not looked at again (a printer deleted
  // while it printed is freed with its jobs once the job ends).
  scheduling::leaveJob(*entry, !papplSystemIsRunning(system));
  return nullptr;
}

void _papplJobCopyDocumentData(pappl_client_t* client, pappl_job_t* job) {
  if (realSubmitFile && spoolsDocument(job)) {
    spoolDocument(client, job, realSubmitFile);
  } else if (realCopyDocumentData) {
    realCopyDocumentData(client, job);
  }
}

http_status_t _papplClientIsAuthorizedForGroup(pappl_client_t* client, bool allowRemote, const char* group,
                                               gid_t groupId) {
  http_t* http = papplClientGetHTTP(client);
  if (http && httpAddrFamily(httpGetAddress(http)) == AF_LOCAL) {
    const auto peer = platform::localPeerUser(httpGetFd(http));
    if (!peer || !platform::isOwnUserOrRoot(*peer)) {
      // Another user on the server's socket is one more local user: it may
      // print where printing is open to all, and manage nothing.
      if (allowRemote && !papplSystemGetAuthService(papplClientGetSystem(client))) return HTTP_STATUS_CONTINUE;
      papplLogClient(client, PAPPL_LOGLEVEL_WARN, "Refused a request of user %ld on the server's socket.",
                     peer ? static_cast<long>(*peer) : -1L);
      return HTTP_STATUS_FORBIDDEN;
    }
  }
  return realIsAuthorized ? realIsAuthorized(client, allowRemote, group, groupId) : HTTP_STATUS_FORBIDDEN;
}

bool papplDeviceIsSupported(const char* uri) {
  if (uri && !std::strncmp(uri, "file:", 5)) return fileDeviceAllowed(uri);
  return realDeviceIsSupported && realDeviceIsSupported(uri);
}

pappl_printer_t* papplPrinterCreate(pappl_system_t* system, int printerId, const char* name, const char* driver,
                                    const char* deviceId, const char* deviceUri) {
  if (!realPrinterCreate) return nullptr;
  // Two printers added at once must not take the same number.
  static std::mutex numbering;
  static int lastGiven = 0;  // never again in this run, even once deleted
  std::unique_lock lock(numbering, std::defer_lock);
  if (printerId == 0) {
    lock.lock();
    printerId = std::max({papplSystemGetNextPrinterID(system), lastGiven + 1, 1});
    papplSystemIteratePrinters(
        system,
        [](pappl_printer_t* printer, void* next) {
          int& id = *static_cast<int*>(next);
          id = std::max(id, papplPrinterGetID(printer) + 1);
        },
        &printerId);
    lastGiven = printerId;
  }
  return realPrinterCreate(system, printerId, name, driver, deviceId, deviceUri);
}

AvahiServiceBrowser* avahi_service_browser_new(AvahiClient* client, AvahiIfIndex interface, AvahiProtocol protocol,
                                               const char* type, const char* domain, AvahiLookupFlags flags,
                                               AvahiServiceBrowserCallback callback, void* userdata) {
  if (!client || !realBrowserNew) return nullptr;
  return realBrowserNew(client, interface, protocol, type, domain, flags, callback, userdata);
}

void ippDelete(ipp_t* ipp) {
  static auto* own = papplsOwn<void(ipp_t*)>("ippDelete");
  std::lock_guard lock(collectionCounts());
  own(ipp);
}

void ippDeleteAttribute(ipp_t* ipp, ipp_attribute_t* attr) {
  static auto* own = papplsOwn<void(ipp_t*, ipp_attribute_t*)>("ippDeleteAttribute");
  std::lock_guard lock(collectionCounts());
  own(ipp, attr);
}

int ippDeleteValues(ipp_t* ipp, ipp_attribute_t** attr, int element, int count) {
  static auto* own = papplsOwn<int(ipp_t*, ipp_attribute_t**, int, int)>("ippDeleteValues");
  std::lock_guard lock(collectionCounts());
  return own(ipp, attr, element, count);
}

ipp_attribute_t* ippCopyAttribute(ipp_t* dst, ipp_attribute_t* attr, int quickcopy) {
  static auto* own = papplsOwn<ipp_attribute_t*(ipp_t*, ipp_attribute_t*, int)>("ippCopyAttribute");
  std::lock_guard lock(collectionCounts());
  return own(dst, attr, quickcopy);
}

int ippCopyAttributes(ipp_t* dst, ipp_t* src, int quickcopy, ipp_copycb_t cb, void* context) {
  static auto* own = papplsOwn<int(ipp_t*, ipp_t*, int, ipp_copycb_t, void*)>("ippCopyAttributes");
  std::lock_guard lock(collectionCounts());
  return own(dst, src, quickcopy, cb, context);
}

ipp_attribute_t* ippAddCollection(ipp_t* ipp, ipp_tag_t group, const char* name, ipp_t* value) {
  static auto* own = papplsOwn<ipp_attribute_t*(ipp_t*, ipp_tag_t, const char*, ipp_t*)>("ippAddCollection");
  std::lock_guard lock(collectionCounts());
  return own(ipp, group, name, value);
}

ipp_attribute_t* ippAddCollections(ipp_t* ipp, ipp_tag_t group, const char* name, int num_values,
                                   const ipp_t** values) {
  static auto* own =
      papplsOwn<ipp_attribute_t*(ipp_t*, ipp_tag_t, const char*, int, const ipp_t**)>("ippAddCollections");
  std::lock_guard lock(collectionCounts());
  return own(ipp, group, name, num_values, values);
}

int ippSetCollection(ipp_t* ipp, ipp_attribute_t** attr, int element, ipp_t* colvalue) {
  static auto* own = papplsOwn<int(ipp_t*, ipp_attribute_t**, int, ipp_t*)>("ippSetCollection");
  std::lock_guard lock(collectionCounts());
  return own(ipp, attr, element, colvalue);
}

}  // extern "C"

namespace printerapp {

std::vector<HookState> engagePapplHooks() {
  struct Hook {
    const char* name;
    void* hook;
    void* own;
    const char* without;  // what PAPPL does where the hook is not in place
  };
  const Hook hooks[] = {
      {"_papplJobProcess", reinterpret_cast<void*>(&_papplJobProcess), reinterpret_cast<void*>(realJobProcess),
       "a job may be started twice"},
      {"_papplJobCopyDocumentData", reinterpret_cast<void*>(&_papplJobCopyDocumentData),
       reinterpret_cast<void*>(realSubmitFile ? realCopyDocumentData : nullptr),
       "raster is read while it prints and refused while the printer is busy"},
      {"_papplClientIsAuthorizedForGroup", reinterpret_cast<void*>(&_papplClientIsAuthorizedForGroup),
       reinterpret_cast<void*>(realIsAuthorized), "every user on the server's socket may manage printers"},
      {"papplDeviceIsSupported", reinterpret_cast<void*>(&papplDeviceIsSupported),
       reinterpret_cast<void*>(realDeviceIsSupported), "file:// devices are refused only when a job opens them"},
      {"papplPrinterCreate", reinterpret_cast<void*>(&papplPrinterCreate), reinterpret_cast<void*>(realPrinterCreate),
       "a printer added says printer-id 0 until the next start (delete and default then fail)"},
      {"avahi_service_browser_new", reinterpret_cast<void*>(&avahi_service_browser_new),
       reinterpret_cast<void*>(realBrowserNew), "listing devices without avahi ends the program"},
      {"ippDelete", reinterpret_cast<void*>(&ippDelete), dlsym(RTLD_NEXT, "ippDelete"),
       "many clients at once may crash the server"},
  };
  std::vector<HookState> states;
  for (const auto& hook : hooks) states.push_back({hook.name, inFront(hook.name, hook.hook, hook.own), hook.without});
  return states;
}

void checkPrinterJobs(pappl_printer_t* printer) {
  if (realCheckJobs) realCheckJobs(printer);
}

bool addPapplDeviceSchemes() {
  auto* network = papplsOwn<AddSchemes>("_papplDeviceAddNetworkSchemes");
  auto* usb = papplsOwn<AddSchemes>("_papplDeviceAddUSBScheme");
  if (network) network();
  if (usb) usb();
  return network && usb;
}

}  // namespace printerapp
