#include "printerapp/file_devices.h"

#include <pappl/pappl.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/dos/output_folder.h"

namespace printerapp {
namespace {

// Guards jobFolders and deviceLog. It is not recursive and targetOf locks it, so no function here
// may call targetOf or fileDeviceRefusal while holding it.
std::mutex foldersMutex;
std::vector<std::string> jobFolders;
pappl_system_t* deviceLog = nullptr;

// Where a file:// URI leads.
struct FileTarget {
  std::string path;       // the URI's path
  std::string base;       // the job folder it lies in ("" for a device)
  std::string below;      // its path below that folder
  std::string extension;  // of the job files (PAPPL's "?ext=")
};

bool plainExtension(const std::string& text) {
  // With letters and digits only, 1 to 16 of them, the extension can bring neither a dot nor a
  // slash into the file's name.
  if (text.empty() || text.size() > 16) return false;
  for (const char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// The target of a file:// URI; nothing when it is not one or its path
// holds "." or ".." (a path is compared as written).
std::optional<FileTarget> targetOf(const std::string& uri) {
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  // The coding flag decodes percent escapes, so "%2e%2e" has become ".." before the parts are
  // checked below. Results below HTTP_URI_STATUS_OK are errors; those above it are mere warnings
  // and pass.
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user, host, sizeof host,
                      &port, resource, sizeof resource) < HTTP_URI_STATUS_OK ||
      std::strcmp(scheme, "file") != 0)
    return std::nullopt;
  FileTarget target;
  target.extension = "prn";
  std::string path = resource;
  if (const size_t question = path.find('?'); question != std::string::npos) {
    const std::string options = path.substr(question + 1);
    path.resize(question);
    // An option that is not a plain "ext=" is ignored, not refused: "?ext=pcl" gives "pcl", while
    // "?ext=a.b" leaves "prn".
    if (options.starts_with("ext=") && plainExtension(options.substr(4))) target.extension = options.substr(4);
  }
  if (path.empty() || path[0] != '/') return std::nullopt;
  // Without empty parts, "." or "..".
  std::string clean;
  // Rebuilds the path part by part, so "/srv//jobs/" becomes "/srv/jobs" and compares equal to the
  // folder as setJobFolders stores it. A path of slashes alone becomes "/".
  for (size_t start = 1; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (part == "." || part == "..") return std::nullopt;
    clean += "/" + part;
  }
  target.path = clean.empty() ? "/" : clean;
  std::lock_guard lock(foldersMutex);
  for (const auto& folder : jobFolders) {
    // The added slash keeps "/srv/jobs2" from counting as below "/srv/jobs". For "/srv/jobs/a/b"
    // the base is "/srv/jobs" and below is "a/b"; for the folder itself below is empty. The first
    // matching folder in the list wins.
    if (target.path == folder || target.path.starts_with(folder + "/")) {
      target.base = folder;
      target.below = target.path.substr(folder.size());
      if (!target.below.empty()) target.below.erase(0, 1);
      break;
    }
  }
  return target;
}

// A job file's name from the job's: PAPPL's rule (control characters,
// bytes above 127 and slashes become "_"), at most 200 bytes.
std::string fileStem(const char* jobName) {
  // A null or empty name becomes "job". The cut and the replacement count bytes, not characters:
  // in UTF-8 "a/é" becomes "a___", as the é is two bytes.
  std::string stem = jobName && *jobName ? jobName : "job";
  if (stem.size() > 200) stem.resize(200);
  for (char& c : stem) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < ' ' || byte >= 0x7f || c == '/') c = '_';
  }
  return stem;
}

// One open file:// device: a character device, or a folder whose job file
// is made at the first write.
struct FileDevice {
  // Three states: fd -1 with a folder is a job that has sent nothing yet, fd 0 or more is open for
  // writing, and fd -1 without a folder is a job whose file could not be made.
  int fd = -1;
  std::unique_ptr<platform::OutputFolder> folder;
  std::string stem, extension, where;
};

FileDevice* deviceData(pappl_device_t* device) { return static_cast<FileDevice*>(papplDeviceGetData(device)); }

bool openFileDevice(pappl_device_t* device, const char* uri, const char* name) {
  const auto target = targetOf(uri ? uri : "");
  // Tested again here because the folder or device may have changed since the printer was added.
  if (const auto why = fileDeviceRefusal(uri ? uri : ""); !why.empty() || !target) {
    papplDeviceError(device, "%s", why.empty() ? "Not a file URI" : why.c_str());
    return false;
  }
  auto data = std::make_unique<FileDevice>();
  if (!target->base.empty()) {
    data->folder = platform::OutputFolder::open(target->base, target->below);
    if (!data->folder) {
      papplDeviceError(device, "Unable to open the folder '%s': %s", target->path.c_str(), std::strerror(errno));
      return false;
    }
    data->stem = fileStem(name);
    data->extension = target->extension;
    data->where = target->path;
  } else {
    data->fd = platform::openCharacterDevice(target->path);
    if (data->fd < 0) {
      papplDeviceError(device, "Unable to open '%s': %s", target->path.c_str(), std::strerror(errno));
      return false;
    }
  }
  // From here the device owns the data, until closeFileDevice takes it back. The failures above
  // return before this, so the unique_ptr frees it.
  papplDeviceSetData(device, data.release());
  return true;
}

void closeFileDevice(pappl_device_t* device) {
  // Takes ownership back, then clears the device's pointer so that nothing reaches the freed data
  // through it.
  std::unique_ptr<FileDevice> data(deviceData(device));
  papplDeviceSetData(device, nullptr);
  if (data) platform::closeDescriptor(data->fd);
}

ssize_t writeFileDevice(pappl_device_t* device, const void* buffer, size_t bytes) {
  FileDevice* data = deviceData(device);
  if (!data) return -1;
  // True only for the first write of a job in a folder. createFile puts the name it chose in
  // `made`, which is not needed here.
  if (data->fd < 0 && data->folder) {
    std::string made;
    data->fd = data->folder->createFile(data->stem, data->extension, made);
    if (data->fd < 0) {
      papplDeviceError(device, "Unable to create a file for '%s' in '%s': %s", data->stem.c_str(), data->where.c_str(),
                       std::strerror(errno));
      // Without the folder, later writes of this job fail at once instead of trying again and
      // repeating the message.
      data->folder.reset();
      return -1;
    }
    // The descriptor is enough from now on, so the folder is let go.
    data->folder.reset();
  }
  if (data->fd < 0 || !platform::writeAll(data->fd, buffer, bytes)) return -1;
  // A write counts as whole or failed: PAPPL gets the full count or -1, never a part.
  return static_cast<ssize_t>(bytes);
}

ssize_t readFileDevice(pappl_device_t* device, void* buffer, size_t bytes) {
  (void)device, (void)buffer, (void)bytes;
  // These devices are only written to, so each read reports failure.
  return -1;
}

}  // namespace

void setJobFolders(std::vector<std::string> folders) {
  // Trailing slashes go because targetOf's paths have none; "/srv/jobs/" would otherwise match
  // nothing. This works on the caller's copy, so the lock is held only for the move.
  for (auto& folder : folders)
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::lock_guard lock(foldersMutex);
  jobFolders = std::move(folders);
}

std::vector<std::string> parseJobFolders(const std::string& value, std::string& error) {
  std::vector<std::string> folders;
  // An empty result alone does not mean failure, since "" or ":" names no folders either; callers
  // tell the two apart by `error`.
  error.clear();
  for (size_t start = 0; start <= value.size();) {
    size_t end = value.find(':', start);
    if (end == std::string::npos) end = value.size();
    std::string folder = value.substr(start, end - start);
    start = end + 1;
    // Empty parts are skipped, so "/a::/b" gives two folders. One relative part voids the whole
    // list: "/a:b" returns nothing, with "b" as the error.
    if (folder.empty()) continue;
    if (folder[0] != '/') {
      error = folder;
      return {};
    }
    folders.push_back(folder);
  }
  return folders;
}

std::string fileDeviceRefusal(const std::string& uri) {
  const auto target = targetOf(uri);
  if (!target) return "A file:// device is an absolute path without \".\" or \"..\"";
  if (!target->base.empty()) {
    // Opening the folder is the test itself; the handle is dropped at once and openFileDevice
    // opens its own.
    if (!platform::OutputFolder::open(target->base, target->below))
      return "The folder " + target->path + " cannot be used: " + std::strerror(errno) + " (every folder below " +
             target->base + " on the way must be a folder, not a link)";
    return {};
  }
  const int problem = platform::characterDeviceProblem(target->path);
  if (problem == 0) return {};
  // ENODEV stands for a path that is not a usable kind of device and gets the longer explanation
  // below; other codes are reported with the system's own text.
  if (problem != ENODEV) return "The device " + target->path + " cannot be written: " + std::strerror(problem);
  return "A file:// device is a printer port (a character device other than a terminal) or a folder of the "
         "server's job folders (-o job-folders=...); " +
         target->path + " is neither";
}

bool fileDeviceAllowed(const std::string& uri) {
  const std::string why = fileDeviceRefusal(uri);
  if (why.empty()) return true;
  pappl_system_t* system;
  {
    // Only the pointer is copied under the lock, so papplLog runs without holding it. With no log
    // set, the refusal is still returned, just not logged.
    std::lock_guard lock(foldersMutex);
    system = deviceLog;
  }
  if (system) papplLog(system, PAPPL_LOGLEVEL_ERROR, "Device %s refused: %s.", uri.c_str(), why.c_str());
  return false;
}

void setDeviceLog(pappl_system_t* system) {
  std::lock_guard lock(foldersMutex);
  deviceLog = system;
}

void registerFileDevices() {
  // The null callbacks mean that the scheme lists no devices and reports neither status nor device
  // ID.
  papplDeviceAddScheme("file", PAPPL_DEVTYPE_FILE, nullptr, openFileDevice, closeFileDevice, readFileDevice,
                       writeFileDevice, nullptr, nullptr);
}

}  // namespace printerapp
