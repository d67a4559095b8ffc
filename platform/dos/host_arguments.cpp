#include "platform/dos/host_arguments.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/dos/dos_drives.h"

namespace platform {
namespace {

constexpr size_t kLongestDosPath = 64;  // what a directory search takes
constexpr uint8_t kFiles = 0x27;

HostPathArgument refused(std::string reason) { return {HostPathArgument::Kind::kRefused, {}, std::move(reason)}; }

std::string hostFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether a DOS name (or the name with ".TIF", as the image is looked
// for) is a file in the current directory.
bool namesFileHere(const DosDrives& drives, std::string_view name) {
  if (name.empty() || name.size() > kLongestDosPath - 4) return false;
  return !drives.find(name, kFiles).empty() || !drives.find(std::string(name) + ".TIF", kFiles).empty();
}

// The pieces after the slashes of the argument's blank-separated words.
std::vector<std::string_view> piecesAfterSlashes(std::string_view argument) {
  std::vector<std::string_view> pieces;
  size_t at = 0;
  while ((at = argument.find('/', at)) != std::string_view::npos) {
    const size_t end = argument.find_first_of("/ ", at + 1);
    pieces.push_back(argument.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1));
    at += 1;
  }
  return pieces;
}

// The DOS path of a host file, relative to the current directory when it
// lies below it.
HostPathArgument dosPathOfFile(const DosDrives& drives, std::string_view argument, const std::string& host) {
  const std::string shown(argument);
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return refused(shown + ": no such file (a link that leads nowhere)");
  if (S_ISDIR(st.st_mode)) return refused(shown + " is a folder: name the image file in it");
  if (!S_ISREG(st.st_mode)) return refused(shown + " is not a file");
  std::string dos = drives.dosPathOf(host);
  if (dos.empty()) {
    if (drives.dosPathOf(hostFolderOf(host)).empty())
      return refused(shown +
                     " lies outside the drives of KORVO_DRIVES: copy it into a drive's folder, or map its "
                     "folder as a drive (KORVO_DRIVES=C=/,D=/media/usb)");
    return refused(shown +
                   " has no DOS name: another name in its folder comes to the same DOS name; rename one of "
                   "them");
  }
  const char drive = drives.currentDrive();
  std::string here = std::string(1, drive) + ":" + drives.currentDirectory(drive);
  if (!here.ends_with("\\")) here += '\\';
  if (dos.starts_with(here)) dos.erase(0, here.size());
  if (dos.size() > kLongestDosPath)
    return refused(shown + ": its DOS path " + dos + " is longer than the 64 characters DOS takes; run Korvo in " +
                   "its folder, or map the folder as a drive (KORVO_DRIVES)");
  return {HostPathArgument::Kind::kDosPath, dos, {}};
}

}  // namespace

HostPathArgument readHostPathArgument(const Machine& machine, std::string_view argument) {
  const bool tilde = argument.starts_with("~/");
  const size_t slash = argument.find('/', 1);
  if ((slash == std::string_view::npos && !tilde) || argument.find('\\') != std::string_view::npos) return {};
  const DosDrives& drives = machine.drives();

  std::string host(argument);
  const bool relative = !tilde && !argument.starts_with("/");
  if (tilde) {
    const auto home = machine.environment("HOME");
    if (!home || home->empty()) return refused(std::string(argument) + ": HOME is not set, so ~ names no folder");
    host = *home + host.substr(1);
  } else if (host.front() != '/') {
    const auto current = drives.hostPath(std::string(1, drives.currentDrive()) + ":");
    if (!current) return {};
    host = *current + "/" + host;
  }
  struct stat st {};
  if (::lstat(host.c_str(), &st) == 0) return dosPathOfFile(drives, argument, host);
  // A path whose file or folders are missing, below a folder the host has
  // (the root and the current folder aside: "/P1/R300" and "IMG.TIF/P1"
  // are DOS text).
  const std::string folder = hostFolderOf(host);
  std::string existing = folder;
  while (existing != "/" && existing != "." && !isFolder(existing)) existing = hostFolderOf(existing);
  const auto here = drives.hostPath(std::string(1, drives.currentDrive()) + ":");
  if (existing != "/" && existing != "." && !(relative && here && existing == *here) && !host.ends_with("/")) {
    const std::string shown(argument.substr(0, argument.rfind('/') + 1));
    if (existing == folder) return refused(std::string(argument) + ": no such file in " + shown);
    return refused(std::string(argument) + ": no such folder " + shown);
  }

  // Not on the host: DOS text, but not one whose pieces name a file here.
  for (const std::string_view piece : piecesAfterSlashes(argument))
    if (namesFileHere(drives, piece))
      return refused(std::string(argument) + ": no such file or folder (its piece " + std::string(piece) +
                     " names a file here, which Korvo does not take for it)");
  return {};
}

}  // namespace platform
