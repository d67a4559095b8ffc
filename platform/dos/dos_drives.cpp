/*
 * Turns DOS paths into host paths and does the file work of DOS on them: searching, opening,
 * deleting, renaming and making temporary files. Nearly every operation goes through resolve,
 * which walks a path part by part, finds the host entry behind each DOS name and refuses a result
 * outside the drive's folder. Device names are tested before that walk where files are opened,
 * deleted or renamed, because they count in every folder. The state shared by the calls is the map
 * of drives, the hidden drives, the current drive and one current directory per drive, kept as
 * host names. A hidden drive's folder must be made before resolve is asked about it, since a
 * missing root fails there.
 */
#include "platform/dos/dos_drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/dos/dos_path.h"

namespace platform {
namespace {

// Drops blanks only, not tabs. The result is a view into the caller's text and lives no longer
// than that text.
std::string_view withoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// "NAME." means NAME to DOS.
std::string_view withoutEmptyExtension(std::string_view name) {
  // Only a point that is both the first and the last one goes: "X." becomes "X", while "X.Y." and
  // ".." stay as they are. A lone "." would become empty, so resolve tests for it before calling
  // this.
  if (!name.empty() && name.back() == '.' && name.find('.') == name.size() - 1) name.remove_suffix(1);
  return name;
}

// Keeps empty parts and gives at least one part, even for empty text: "A\\B" split at the
// backslash gives "A", "" and "B". resolve relies on this to refuse doubled and trailing
// backslashes; callers that split host paths skip the empty parts themselves.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Joins only the first count components, so that resolve can name the folder of an entry that does
// not exist yet. No second slash is added after a folder of "/": "/" with "ART" gives "/ART". A
// count of zero gives the folder unchanged.
std::string joinHost(const std::string& folder, const std::vector<std::string>& components, size_t count) {
  std::string path = folder;
  for (size_t i = 0; i < count; ++i) {
    if (path.empty() || path.back() != '/') path += '/';
    path += components[i];
  }
  return path;
}

std::string joinHost(const std::string& folder, const std::vector<std::string>& components) {
  return joinHost(folder, components, components.size());
}

// Follows every link and needs the whole path to exist; a missing part or a link that leads
// nowhere gives nullopt. With a null buffer realpath allocates the result, which must go back
// through free.
std::optional<std::string> realPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// Compares text, so both paths must have come through realPath first. The character after the
// prefix must be a slash: "/media/usb2" begins with "/media/usb" but has a "2" there, so it is not
// inside. "/" needs its own case because it already ends in the slash.
bool isInside(const std::string& path, const std::string& folder) {
  if (folder == "/") return !path.empty() && path.front() == '/';
  return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// What a DOS name finds in a host folder: no entry, one, or several (a
// clash, which no lookup may settle by guessing).
struct Lookup {
  // hostName is filled for kOne only; a clash leaves it empty.
  enum Kind { kNone, kOne, kClash } kind = kNone;
  std::string hostName;
};

// Whether two entries of a host folder are one file (a link beside its
// target, such as korvo beside Korvo): one file under one DOS name is no clash.
bool sameFile(const std::string& folder, const std::string& a, const std::string& b) {
  // stat follows links, so a link and its target give the same device and inode numbers. When
  // either stat fails, as for a link that leads nowhere, the two count as different files.
  struct stat first {};
  struct stat second {};
  return ::stat(joinHost(folder, {a}).c_str(), &first) == 0 && ::stat(joinHost(folder, {b}).c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::vector<ShortName> reachableEntries(const std::string& folder) {
  return reachableShortNames(folderEntries(folder),
                             [&folder](const std::string& a, const std::string& b) { return sameFile(folder, a, b); });
}

// Matches by computing the short name of each host entry, so an alias needs no stored table and
// follows the folder as it is now. This reads the folder anew at each call.
Lookup lookUp(const std::string& folder, std::string_view dosName) {
  const std::string wanted = upperCase(dosName);
  std::vector<std::string> names;
  for (auto& name : folderEntries(folder))
    if (shortNameOf(name) == wanted) names.push_back(std::move(name));
  if (names.empty()) return {};
  // Several host names may have matched. Names of one file leave one entry to use; names of
  // different files leave none, which is reported as a clash and not as a missing name, so that
  // resolve does not create yet another entry beside them.
  const auto reachable = reachableShortNames(
      names, [&folder](const std::string& a, const std::string& b) { return sameFile(folder, a, b); });
  if (reachable.empty()) return {Lookup::kClash, ""};
  return {Lookup::kOne, reachable.front().hostName};
}

// Makes a relative folder absolute from the working directory of this moment and drops trailing
// slashes: "/media/usb/" becomes "/media/usb", while "/" stays. Links are left in place here; the
// checks resolve them at each use.
std::string normalizedFolder(const std::string& folder) {
  std::error_code ignored;
  std::string path = std::filesystem::absolute(folder, ignored).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The DOS names (backslash before each) of components below a host folder;
// nullopt when one of them is not there any more.
std::optional<std::string> dosNamesBelow(const std::string& folder, const std::vector<std::string>& components) {
  std::string dos;
  std::string at = folder;
  for (const auto& component : components) {
    const std::string dosName = shortNameOf(component);
    const Lookup entry = lookUp(at, dosName);
    // The alias must still lead to this very entry. If it now clashes or finds another host name,
    // the DOS path would name something else, so there is no answer. No components at all give an
    // empty string, which the callers show as the root.
    if (entry.kind != Lookup::kOne || entry.hostName != component) return std::nullopt;
    dos += '\\';
    dos += dosName;
    at = joinHost(at, {component});
  }
  return dos;
}

// DOS device names are reserved in every folder, with any extension and
// with or without a colon ("NUL", "C:\ART\nul.txt", "LPT1:").
DeviceName deviceNamed(std::string_view dosPath) {
  // Blanks go before the colon, so "LPT1: " is recognized as well as "LPT1:".
  std::string_view last = withoutTrailingBlanks(namePart(dosPath));
  if (!last.empty() && last.back() == ':') last.remove_suffix(1);
  return deviceOfName(last);
}

std::string hostFolderOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/X" the text before the slash is empty, so the root is named explicitly. A bare name lies
  // in the working directory.
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

}  // namespace

std::optional<std::string> hostNameIn(const std::string& hostFolder, std::string_view dosName) {
  Lookup entry = lookUp(hostFolder, dosName);
  if (entry.kind != Lookup::kOne) return std::nullopt;
  return std::move(entry.hostName);
}

std::string runningProgramHostPath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

DosDrives::DosDrives(std::map<char, std::string> drives, char currentDrive, std::string currentDirectory) {
  // Letters are brought to upper case and other characters or empty folders are skipped. If the
  // map holds both "C" and "c", the lower-case entry comes later in the map's order and wins.
  for (auto& [letter, folder] : drives) {
    const char key = upperCaseLetter(letter);
    if (key >= 'A' && key <= 'Z' && !folder.empty()) drives_[key] = normalizedFolder(folder);
  }
  if (drives_.empty()) drives_['C'] = "/";
  currentDrive_ = drives_.count(upperCaseLetter(currentDrive)) ? upperCaseLetter(currentDrive) : drives_.begin()->first;
  // The drive must be settled and drives_ filled before this, as resolve reads both. No current
  // directory is stored yet, so a path without a leading backslash starts at the root too. On
  // failure nothing is stored, and a drive without an entry stands at its root.
  if (auto where = resolve(std::string(1, currentDrive_) + ":" + currentDirectory, false)) {
    if (isHostFolder(where->hostPath)) currentDirectories_[currentDrive_] = where->components;
  }
}

DosDrives DosDrives::fromEnvironment() {
  std::map<char, std::string> map;
  if (const char* driveMap = std::getenv("KORVO_DRIVES")) {
    for (std::string_view entry : split(driveMap, ',')) {
      while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
      entry = withoutTrailingBlanks(entry);
      const char letter = entry.empty() ? 0 : upperCaseLetter(entry[0]);
      // Three characters are the least that hold a letter, "=" and a folder, so "D=" is skipped. A
      // later entry for the same letter replaces the earlier one.
      if (entry.size() >= 3 && letter >= 'A' && letter <= 'Z' && entry[1] == '=')
        map[letter] = std::string(entry.substr(2));
    }
  }
  DosDrives drives(std::move(map), 'C', "\\");
  drives.currentDrive_ = drives.drives_.count('C') ? 'C' : drives.drives_.begin()->first;

  std::error_code error;
  // The working directory and the drive folders are both compared with their links resolved,
  // otherwise a drive mapped through a link would not be recognized as holding it.
  const auto cwd = realPath(std::filesystem::current_path(error).string());
  if (error || !cwd) return drives;
  size_t bestLength = 0;
  bool found = false;
  std::string bestRoot;
  for (const auto& [letter, folder] : drives.drives_) {
    const auto root = realPath(folder);
    // Letters come in ascending order and only a longer root replaces the best one, so the lowest
    // letter wins among equals. With C=/ and D=/media/usb, the directory /media/usb/ART fits both,
    // and D wins with 10 characters against 1.
    if (root && isInside(*cwd, *root) && (!found || root->size() > bestLength)) {
      found = true;
      bestLength = root->size();
      bestRoot = *root;
      drives.currentDrive_ = letter;
    }
  }
  if (!found) return drives;
  std::vector<std::string> components;
  // What remains after the root starts with a slash, which gives an empty first part to skip:
  // "/ART" leaves the single component "ART".
  for (std::string_view part : split(std::string_view(*cwd).substr(bestRoot == "/" ? 0 : bestRoot.size()), '/'))
    if (!part.empty()) components.emplace_back(part);
  drives.currentDirectories_[drives.currentDrive_] = std::move(components);
  return drives;
}

bool DosDrives::setCurrentDrive(char letter) {
  if (!driveIsValid(letter)) return false;
  currentDrive_ = upperCaseLetter(letter);
  return true;
}

bool DosDrives::driveIsValid(char letter) const { return drives_.count(upperCaseLetter(letter)) != 0; }

// Looks the character up as given, so letters must come in upper case. The pointer leads into the
// map's own string and is not to be kept across a change of the maps.
const std::string* DosDrives::folderOf(char drive) const {
  if (const auto it = drives_.find(drive); it != drives_.end()) return &it->second;
  if (const auto it = hiddenDrives_.find(drive); it != hiddenDrives_.end()) return &it->second;
  return nullptr;
}

// Must run before resolve in each method that may write: resolve needs the real path of the
// drive's folder and fails while that is missing. Paths without a drive or on an ordinary drive
// change nothing.
void DosDrives::makeHiddenFolder(std::string_view dosPath) const {
  if (!hasDrive(dosPath)) return;
  if (const auto hidden = hiddenDrives_.find(dosPath[0]); hidden != hiddenDrives_.end())
    makePrivateFolders(hidden->second);
}

void DosDrives::addHiddenDrive(char character, std::string hostFolder) {
  // Letters are refused in either case, so a hidden drive can never share a character with a
  // mapped one.
  if ((character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') || hostFolder.empty()) return;
  hiddenDrives_[character] = normalizedFolder(hostFolder);
}

// Works on the text alone, so it also names files that do not exist. With "[" mapped to
// /var/korvo, "[:\Korvo.log" is shown as /var/korvo/Korvo.log.
std::string DosDrives::shownName(std::string_view dosPath) const {
  if (!hasDrive(dosPath)) return std::string(dosPath);
  const auto hidden = hiddenDrives_.find(dosPath[0]);
  if (hidden == hiddenDrives_.end()) return std::string(dosPath);
  std::string shown = hidden->second;
  for (std::string_view part : split(dosPath.substr(2), '\\')) {
    if (part.empty()) continue;
    if (shown.back() != '/') shown += '/';
    shown += part;
  }
  return shown;
}

std::string DosDrives::currentDirectory(char letter) const {
  // Zero stands for the current drive, as in the DOS call.
  const char drive = letter == 0 ? currentDrive_ : upperCaseLetter(letter);
  const auto folder = drives_.find(drive);
  if (folder == drives_.end()) return "";
  const auto it = currentDirectories_.find(drive);
  if (it == currentDirectories_.end() || it->second.empty()) return "\\";
  // The DOS names are worked out at each call, since an alias may change while the stored host
  // names stay. A folder that is gone gives "", which differs from the "\" of the root.
  return dosNamesBelow(folder->second, it->second).value_or("");
}

// Changes the directory of the drive that the path names, which need not be the current one, and
// leaves the current drive alone. The old directory stays when the new one cannot be resolved or
// is no folder.
bool DosDrives::setCurrentDirectory(std::string_view dosPath) {
  const auto where = resolve(dosPath, false);
  if (!where || !isHostFolder(where->hostPath)) return false;
  currentDirectories_[where->drive] = where->components;
  return true;
}

// Builds a list of host names starting from the root or the drive's current directory. With C: at
// {"Art"}, "..\NEW.TIF" first empties the list; if NEW.TIF is missing and allowNew is set, the
// list becomes {"NEW.TIF"} and exists is false. All checks are made anew at each call and nothing
// is stored.
std::optional<DosDrives::Resolved> DosDrives::resolve(std::string_view dosPath, bool allowNew) const {
  // The length is given so that the zero character belongs to the set. A zero inside the path
  // would end it early in the host calls, which would then act on another name than the one
  // checked here.
  if (dosPath.empty() || dosPath.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    return std::nullopt;
  Resolved result;
  result.drive = currentDrive_;
  std::string_view rest = dosPath;
  if (hasDrive(rest)) {
    result.drive = upperCaseLetter(rest[0]);
    rest.remove_prefix(2);
  }
  const std::string* folder = folderOf(result.drive);
  if (!folder) return std::nullopt;
  // A leading backslash starts at the drive's root, and so does a drive without a stored
  // directory. "C:X.TIF" has none and starts in the current directory of C:, whatever drive is
  // current.
  if (!rest.empty() && rest.front() == '\\') {
    rest.remove_prefix(1);
  } else if (const auto current = currentDirectories_.find(result.drive); current != currentDirectories_.end()) {
    result.components = current->second;
  }

  result.exists = true;
  if (!rest.empty()) {
    const auto parts = split(rest, '\\');
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string_view part = withoutTrailingBlanks(parts[i]);
      // An empty part comes from a doubled or trailing backslash.
      if (part.empty() || !result.exists) return std::nullopt;
      if (part == ".") continue;
      if (part == "..") {
        // Steps back in the list of names, not on the host: after a link to a folder, ".." gives
        // the folder that holds the link and not the parent of its target. At the root the list is
        // empty and stays so.
        if (!result.components.empty()) result.components.pop_back();
        continue;
      }
      const std::string_view name = withoutEmptyExtension(part);
      // Checked before the lookup, so a long host name can be reached through its alias only, and
      // a new file always gets a valid DOS name.
      if (!isShortName(name)) return std::nullopt;
      const Lookup entry = lookUp(joinHost(*folder, result.components), name);
      if (entry.kind == Lookup::kOne) {
        // The host's spelling is kept, not the caller's, because the host file system may tell
        // upper from lower case.
        result.components.push_back(entry.hostName);
      } else if (entry.kind == Lookup::kNone && allowNew && i + 1 == parts.size()) {
        // Reached for the last part only; a missing folder on the way fails even with allowNew. A
        // clash fails as well.
        result.components.emplace_back(name);
        result.exists = false;
      } else {
        return std::nullopt;
      }
    }
  }

  // Symbolic links may lead anywhere: what the path finally names (or the
  // folder a new name goes into) must lie inside the drive's folder.
  const auto root = realPath(*folder);
  // realPath fails on an entry that is not there, so for a new name its folder is checked instead:
  // {"ART", "NEW.TIF"} checks ART. A new name was always added to the list, so the subtraction
  // cannot go below zero.
  const size_t checked = result.exists ? result.components.size() : result.components.size() - 1;
  const auto target = realPath(joinHost(*folder, result.components, checked));
  if (!root || !target || !isInside(*target, *root)) return std::nullopt;
  // The path goes out with its links unresolved, so that remove and rename act on a link itself
  // and not on its target.
  result.hostPath = joinHost(*folder, result.components);
  return result;
}

std::optional<std::string> DosDrives::hostPath(std::string_view dosPath) const {
  if (auto where = resolve(dosPath, true)) return where->hostPath;
  return std::nullopt;
}

// The path must exist on the host, since its links are resolved first. The answer is also "" when
// a name on the way clashes, because no DOS path would open that file.
std::string DosDrives::dosPathOf(std::string_view hostPath) const {
  const auto real = realPath(std::string(hostPath));
  if (!real) return "";
  std::optional<std::string> bestRoot;
  char bestLetter = 0;
  for (const auto& [letter, folder] : drives_) {
    const auto root = realPath(folder);
    // The longest root wins and the lowest letter among equals, the same choice as for the
    // starting drive.
    if (root && isInside(*real, *root) && (!bestRoot || root->size() > bestRoot->size())) {
      bestRoot = root;
      bestLetter = letter;
    }
  }
  if (!bestRoot) return "";
  std::vector<std::string> components;
  for (std::string_view part : split(std::string_view(*real).substr(*bestRoot == "/" ? 0 : bestRoot->size()), '/'))
    if (!part.empty()) components.emplace_back(part);
  const auto names = dosNamesBelow(*bestRoot, components);
  if (!names) return "";
  return std::string(1, bestLetter) + ":" + (names->empty() ? "\\" : *names);
}

std::vector<DirectoryEntry> DosDrives::find(std::string_view fileSpec, uint8_t attributeMask) const {
  std::vector<DirectoryEntry> found;
  if (attributeMask == attr::kVolume) return found;
  const std::string_view pattern = withoutTrailingBlanks(namePart(fileSpec));
  if (!isShortPattern(pattern)) return found;

  const auto where = resolve(folderPath(fileSpec), false);
  if (!where || !isHostFolder(where->hostPath)) return found;
  // resolve has succeeded for this drive, so folderOf cannot return null here. The root is needed
  // to check links found in the folder.
  const auto root = realPath(*folderOf(where->drive));
  if (!root) return found;

  // Both dot entries are directories, so they need the directory bit in the mask and must match
  // the pattern like other names.
  if (!where->components.empty() && (attributeMask & attr::kDirectory)) {
    for (const char* dots : {".", ".."})
      if (matchesPattern(dots, pattern)) found.push_back({dots, attr::kDirectory, 0, dots});
  }
  auto names = reachableEntries(where->hostPath);
  std::sort(names.begin(), names.end(), [](const ShortName& a, const ShortName& b) { return a.dosName < b.dosName; });
  for (const auto& name : names) {
    if (!matchesPattern(name.dosName, pattern)) continue;
    const std::string path = joinHost(where->hostPath, {name.hostName});
    struct stat entry {};
    struct stat link {};
    // lstat tells whether the entry is a link, stat what it leads to. A link that leads nowhere
    // fails the second call and is left out, as is an entry that vanished since the folder was
    // read.
    if (::lstat(path.c_str(), &link) != 0 || ::stat(path.c_str(), &entry) != 0) continue;
    if (S_ISLNK(link.st_mode)) {
      const auto target = realPath(path);
      // The same rule as in resolve, so that the search does not list a link that could not be
      // opened afterwards.
      if (!target || !isInside(*target, *root)) continue;
    }
    DirectoryEntry e;
    e.name = name.dosName;
    e.hostName = name.hostName;
    if (S_ISDIR(entry.st_mode)) {
      e.attributes = attr::kDirectory;
    } else if (S_ISREG(entry.st_mode)) {
      e.attributes = attr::kArchive;
      e.size = clampedFileSize(entry.st_size);
      if (::access(path.c_str(), W_OK) != 0) e.attributes |= attr::kReadOnly;
    } else {
      continue;
    }
    if (name.hostName.front() == '.') e.attributes |= attr::kHidden;
    // Read-only and archive never keep an entry out. Each of the other bits must be in the mask: a
    // hidden folder searched with the hidden bit alone still has its directory bit left over and
    // is skipped, and a mask of zero lists plain files only.
    const uint8_t special = e.attributes & (attr::kHidden | attr::kSystem | attr::kDirectory);
    if ((special & ~attributeMask) != 0) continue;
    found.push_back(std::move(e));
  }
  return found;
}

std::unique_ptr<File> DosDrives::openRead(std::string_view dosPath) const {
  // Comes before the lookup, so a host file called NUL.TXT does not hide the device.
  if (const DeviceName device = deviceNamed(dosPath); device != DeviceName::kNone)
    return device == DeviceName::kNul ? nullDevice() : nullptr;
  const auto where = resolve(dosPath, false);
  if (!where) return nullptr;
  return openHostFile(where->hostPath, O_RDONLY, false);
}

std::unique_ptr<File> DosDrives::openForWriting(std::string_view dosPath, int flags) const {
  if (const DeviceName device = deviceNamed(dosPath); device != DeviceName::kNone)
    return device == DeviceName::kNul ? nullDevice() : nullptr;
  makeHiddenFolder(dosPath);
  const auto where = resolve(dosPath, true);
  // No components means the path names the drive's root, which is a folder.
  if (!where || where->components.empty()) return nullptr;
  // A new name is created where it is: not through a link that appeared
  // since the check.
  return openHostFile(where->hostPath, flags | O_WRONLY | O_CREAT | (where->exists ? 0 : O_NOFOLLOW), true);
}

std::unique_ptr<File> DosDrives::create(std::string_view dosPath) const { return openForWriting(dosPath, O_TRUNC); }

std::unique_ptr<File> DosDrives::openAppend(std::string_view dosPath) const {
  return openForWriting(dosPath, O_APPEND);
}

bool DosDrives::remove(std::string_view dosPath) const {
  if (deviceNamed(dosPath) != DeviceName::kNone) return false;
  const auto where = resolve(dosPath, false);
  struct stat st {};
  // lstat looks at the entry itself. A link therefore does not count as a folder even when it
  // leads to one; the link is removed and its target stays.
  if (!where || where->components.empty() || ::lstat(where->hostPath.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    return false;
  return ::unlink(where->hostPath.c_str()) == 0;
}

std::unique_ptr<TemporaryFile> DosDrives::createTemporary(std::string_view dosPath) const {
  if (deviceNamed(dosPath) != DeviceName::kNone) return nullptr;
  makeHiddenFolder(dosPath);
  const std::string_view name = withoutEmptyExtension(withoutTrailingBlanks(namePart(dosPath)));
  if (!isShortName(name)) return nullptr;
  // Only the folder is resolved, not the whole path: a stale link that leads out of the drive
  // would make resolve fail and could then not be cleared away.
  const auto folder = resolve(folderPath(dosPath), false);
  if (!folder || !isHostFolder(folder->hostPath)) return nullptr;
  // Whatever has the name now is a leftover: a link goes, not what it leads to.
  if (const auto stale = hostNameIn(folder->hostPath, name)) {
    const std::string path = joinHost(folder->hostPath, {*stale});
    struct stat st {};
    // A real folder of that name is no leftover and is not touched.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    ::unlink(path.c_str());
  }
  const std::string path = joinHost(folder->hostPath, {std::string(name)});
  const int fd = createNewHostFile(path);
  if (fd < 0) return nullptr;
  return std::make_unique<TemporaryFile>(fd, path, halfFiles_);
}

// The tests go from the form of the name to the drive, the folder and at last the file, so that
// the first reason found is the most basic one. Each later message relies on the earlier tests
// having passed.
std::string DosDrives::unwritableBecause(std::string_view dosPath) const {
  if (const DeviceName device = deviceNamed(dosPath); device == DeviceName::kOther)
    return "it is the name of a DOS device, not of a file";
  if (dosPath.find('/') != std::string_view::npos) return "a slash is no part of a DOS path (folders go with \\)";
  const std::string_view name = withoutEmptyExtension(withoutTrailingBlanks(namePart(dosPath)));
  if (!isShortName(name))
    return "it is no DOS name: at most 8 characters, then a point and at most 3 (letters, digits and "
           "! # $ % & ' ( ) - @ ^ _ ` { } ~)";
  if (hasDrive(dosPath) && !folderOf(upperCaseLetter(dosPath[0])))
    return "there is no drive " + std::string(1, upperCaseLetter(dosPath[0])) + ":";
  const std::string folder = folderPath(dosPath);
  const auto where = resolve(folder, false);
  if (!where || !isHostFolder(where->hostPath)) return "there is no folder " + folder;
  // Name, drive and folder are known to be good here, so what can still fail is a clash or a link
  // out of the drive.
  const auto file = resolve(dosPath, true);
  if (!file) return "it cannot be reached: a link leads out of its drive, or two host names come to one DOS name";
  if (isHostFolder(file->hostPath)) return "it is a folder";
  if (file->exists && ::access(file->hostPath.c_str(), W_OK) != 0)
    return "it may not be written (" + std::string(std::strerror(errno)) + ")";
  return "";
}

OutputPlace DosDrives::outputPlace(std::string_view dosPath) const {
  OutputPlace place = placeOf(dosPath);
  // The reason repeats much of the lookup, so it is worked out only for a place that cannot be
  // used.
  if (place.kind == OutputPlace::Kind::kUnusable) place.problem = unwritableBecause(dosPath);
  return place;
}

OutputPlace DosDrives::placeOf(std::string_view dosPath) const {
  // Starts as kUnusable, so each early return below means just that unless a kind was set before
  // it.
  OutputPlace place;
  makeHiddenFolder(dosPath);
  if (const DeviceName device = deviceNamed(dosPath); device != DeviceName::kNone) {
    if (device == DeviceName::kNul) place.kind = OutputPlace::Kind::kNul;
    return place;
  }
  const auto where = resolve(dosPath, true);
  if (!where || where->components.empty()) return place;
  if (!where->exists) {
    place.kind = OutputPlace::Kind::kFile;
    place.hostPath = where->hostPath;
    return place;
  }
  const auto real = realPath(where->hostPath);
  struct stat st {};
  if (!real || ::stat(real->c_str(), &st) != 0) return place;
  // The file behind the links is named, so that putting a finished file in place replaces the
  // target and leaves the link standing.
  place.hostPath = *real;
  if (S_ISREG(st.st_mode)) {
    // A file this process may not write stays as it is.
    if (::access(real->c_str(), W_OK) == 0) place.kind = OutputPlace::Kind::kFile;
  } else if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
    place.kind = OutputPlace::Kind::kDirect;
  }
  return place;
}

std::unique_ptr<TemporaryFile> DosDrives::createBeside(const OutputPlace& place, std::string* why) const {
  // For the other kinds nothing is made and *why is left as it was.
  if (place.kind != OutputPlace::Kind::kFile) return nullptr;
  const std::string folder = hostFolderOf(place.hostPath);
  const std::string name = place.hostPath.substr(place.hostPath.rfind('/') + 1);
  // Staying in the same folder keeps the new file on the same file system, where a rename can put
  // it in place in one step. For /ART/X.TIF the name starts with /ART/.X.TIF.korvo-, and the
  // leading point makes find treat it as hidden.
  if (auto file = newFileNamedAfter(joinHost(folder, {"." + name + ".korvo-"}), 6, halfFiles_)) return file;
  if (why) *why = "no new file can be made in its folder (" + std::string(std::strerror(errno)) + ")";
  return nullptr;
}

std::optional<FileIdentity> DosDrives::identity(std::string_view dosPath) const {
  if (deviceNamed(dosPath) != DeviceName::kNone) return std::nullopt;
  const auto where = resolve(dosPath, false);
  if (!where) return std::nullopt;
  return hostFileIdentity(where->hostPath);
}

std::unique_ptr<FolderLock> DosDrives::folderLock(std::string_view dosFolder) const {
  const auto where = resolve(dosFolder, false);
  if (!where) return nullptr;
  return FolderLock::of(where->hostPath);
}

bool DosDrives::rename(std::string_view fromDosPath, std::string_view toDosPath) const {
  if (deviceNamed(fromDosPath) != DeviceName::kNone || deviceNamed(toDosPath) != DeviceName::kNone) return false;
  const auto from = resolve(fromDosPath, false);
  const auto to = resolve(toDosPath, true);
  // Neither side may be the root of a drive, and both must be on the same letter, even if two
  // letters share a host folder.
  if (!from || !to || from->drive != to->drive || from->components.empty() || to->components.empty()) return false;
  // Names that differ only in case find the same host entry. This answers true without touching
  // the host, so the spelling there stays.
  if (to->exists) return to->hostPath == from->hostPath;
  // The host refuses in the same step if the new name has been taken since resolve looked.
  if (::renameat2(AT_FDCWD, from->hostPath.c_str(), AT_FDCWD, to->hostPath.c_str(), RENAME_NOREPLACE) == 0) return true;
  // File systems without the no-replace form: the name was free a moment ago.
  if (errno != EINVAL && errno != ENOSYS) return false;
  return ::rename(from->hostPath.c_str(), to->hostPath.c_str()) == 0;
}

}  // namespace platform
