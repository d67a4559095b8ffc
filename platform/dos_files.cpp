/*
 * Gives DOS programs files and folders on host drives: a DOS path is walked name by name below the
 * host folder of its drive, and the result is opened, listed, renamed or replaced with POSIX
 * calls. DosDrives::resolve is the hub of this; it also refuses paths whose real location lies
 * outside the drive's folder. lookUp and find both rely on reachableShortNames, so opening and
 * listing agree on names and clashes. Output can go to a TemporaryFile, which is written first and
 * then renamed over its target by commitTo; without a commit it is deleted. Current directories
 * are kept as host names and turned back into DOS names when asked for.
 */
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>


namespace platform {
namespace {

// An alias: at most 3 characters of the name, "~" and 4 base-36 digits of
// a hash of the host name (1679616 values per prefix and extension, so that
// a folder of a thousand DSC_nnnn.tiff photographs is unlikely to hold even
// one clash).
constexpr size_t kAliasPrefix = 3, kAliasHashDigits = 4;

// Plain ASCII arithmetic, independent of the locale; the bytes of UTF-8 sequences pass unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

// Explicit ranges instead of isalnum, so that no locale can let a byte above 127 through. The
// point is not in the set, which is how a second point in a name gets refused.
bool isNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// Splits at the first point, so in "A.B.C" the second point lands in the extension and fails the
// character test. A name that starts with a point has an empty name part and fails too; that
// covers "." and "..", which callers must handle before they ask.
bool isShortNameOrPattern(std::string_view name, bool wildcards) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  // "NAME." passes as a pattern but not as a name; for names the callers strip the point first
  // with withoutEmptyExtension.
  if (dot != std::string_view::npos && ext.empty() && !wildcards) return false;
  auto allowed = [wildcards](char c) { return isNameCharacter(c) || (wildcards && (c == '*' || c == '?')); };
  return std::all_of(base.begin(), base.end(), allowed) && std::all_of(ext.begin(), ext.end(), allowed);
}

// The 11-character directory form of a name or a pattern: the name part
// blank-padded to 8, the extension to 3; a star fills the rest of its field
// with question marks. Characters beyond a field are dropped, as DOS does.
std::array<char, 11> directoryForm(std::string_view name) {
  std::array<char, 11> form;
  form.fill(' ');
  // Copied as they stand: split at the first point, "." would leave all the fields blank and match
  // the wrong patterns.
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), form.begin());
    return form;
  }
  auto put = [&form](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        std::fill(form.begin() + static_cast<std::ptrdiff_t>(at + i),
                  form.begin() + static_cast<std::ptrdiff_t>(at + width), '?');
        return;
      }
      form[at + i] = upper(part[i]);
    }
  };
  const size_t dot = name.find('.');
  put(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) put(name.substr(dot + 1), 8, 3);
  return form;
}

// Blanks inside a name stay, and isShortName then refuses it.
std::string_view withoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// "NAME." means NAME to DOS.
std::string_view withoutEmptyExtension(std::string_view name) {
  // Strips the point only if it is the sole one, so "A.B." stays and is refused later. "." alone
  // would become empty, which is why resolve deals with it before calling this.
  if (!name.empty() && name.back() == '.' && name.find('.') == name.size() - 1) name.remove_suffix(1);
  return name;
}

// Empty parts are kept: two separators in a row give an empty part between them, and empty text
// gives one empty part. resolve needs this to notice doubled backslashes. The parts are views into
// text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Joins the first count components only, so that resolve can look at the parent of a name that
// does not exist yet. The slash test keeps a folder of "/" from giving "//ART".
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

// realpath follows every link and fails when the path does not exist, so new files cannot be
// passed here. The buffer it allocates has to be released with free.
std::optional<std::string> realPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// A bare prefix test would put /home/artwork inside /home/art, so the path must end after the
// prefix or go on with a slash. The root is handled apart because it already ends in that slash.
// The comparison is textual: both arguments should come from realPath.
bool isInside(const std::string& path, const std::string& folder) {
  if (folder == "/") return !path.empty() && path.front() == '/';
  return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// A folder that cannot be opened reads as empty, so callers see "not found" and no separate error.
std::vector<std::string> readFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

// What a DOS name finds in a host folder: no entry, one, or several (a
// clash, which no lookup may settle by guessing).
struct Lookup {
  enum Kind { kNone, kOne, kClash } kind = kNone;
  std::string hostName;
};

// Whether two entries of a host folder are one file (a link beside its
// target, such as korvo beside Korvo): one file under one DOS name is no clash.
bool sameFile(const std::string& folder, const std::string& a, const std::string& b) {
  // stat follows links, so a link and its target show the same device and inode, as do two hard
  // links. If either entry cannot be examined the answer is no, and the two names count as a
  // clash.
  struct stat first {}, second {};
  return ::stat(joinHost(folder, {a}).c_str(), &first) == 0 && ::stat(joinHost(folder, {b}).c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::vector<ShortName> reachableEntries(const std::string& folder) {
  return reachableShortNames(readFolder(folder),
                             [&folder](const std::string& a, const std::string& b) { return sameFile(folder, a, b); });
}

// An alias cannot be turned back into a host name, so the whole folder is read and each entry's
// DOS name is compared with the wanted one. The matches alone go through reachableShortNames:
// nothing left means a clash, otherwise the first in byte order stands for the file.
Lookup lookUp(const std::string& folder, std::string_view dosName) {
  const std::string wanted = upperCase(dosName);
  std::vector<std::string> names;
  for (auto& name : readFolder(folder))
    if (shortNameOf(name) == wanted) names.push_back(std::move(name));
  if (names.empty()) return {};
  const auto reachable = reachableShortNames(
      names, [&folder](const std::string& a, const std::string& b) { return sameFile(folder, a, b); });
  if (reachable.empty()) return {Lookup::kClash, ""};
  return {Lookup::kOne, reachable.front().hostName};
}

// Works on the text of the path alone: links stay as they are and the folder need not exist. A
// relative folder is fixed against the working directory of this moment. Trailing slashes go,
// except for the root itself.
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
    // Checks the way back: the DOS name must lead to this very entry. It does not when the name
    // clashes, or when a link to the same file comes earlier in byte order and stands for it.
    if (entry.kind != Lookup::kOne || entry.hostName != component) return std::nullopt;
    dos += '\\';
    dos += dosName;
    at = joinHost(at, {component});
  }
  // Without components this is an empty string, not nullopt; dosPathOf turns it into a single
  // backslash.
  return dos;
}

// A file of 3 GB is reported as 2147483647 bytes; a plain cast could make its size negative.
int32_t clampedSize(off_t size) {
  return size > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                    : static_cast<int32_t>(size);
}

// Owns the descriptor and closes it exactly once. Write errors are not only visible in the
// returned counts: they are remembered, and close() reports them.
class HostFile final : public File {
 public:
  HostFile(int fd, bool writing) : fd_(fd), writing_(writing) {}
  ~HostFile() override { close(); }

  int32_t read(void* destination, int32_t n) override {
    if (fd_ < 0 || n <= 0) return 0;
    auto* at = static_cast<char*>(destination);
    int32_t done = 0;
    // One read may deliver less than asked for, from some file systems for instance, so it goes on
    // until n bytes, the end or an error. A short count therefore means the end or an error. An
    // interrupted call is simply repeated.
    while (done < n) {
      const ssize_t got = ::read(fd_, at + done, static_cast<size_t>(n - done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<int32_t>(got);
    }
    return done;
  }

  int32_t write(const void* source, int32_t n) override {
    if (n <= 0) return 0;
    // Writing after close() is a failure that a later close() still reports, although the
    // descriptor is gone.
    if (fd_ < 0) {
      failed_ = true;
      return 0;
    }
    const auto* at = static_cast<const char*>(source);
    int32_t done = 0;
    // Partial writes are continued where they stopped. If the disk fills up after 300 of 512
    // bytes, 300 is returned and failed_ is set.
    while (done < n) {
      const ssize_t put = ::write(fd_, at + done, static_cast<size_t>(n - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        failed_ = true;
        break;
      }
      done += static_cast<int32_t>(put);
    }
    return done;
  }

  bool seek(int32_t offset) override {
    // A negative offset is refused before lseek sees it. Pipes cannot seek, so they give false
    // here.
    return fd_ >= 0 && offset >= 0 && ::lseek(fd_, offset, SEEK_SET) == static_cast<off_t>(offset);
  }

  int32_t size() override {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return clampedSize(st.st_size);
  }

  // A second call returns the first result again and leaves the descriptor number alone, which may
  // by then belong to another file. The fsync errors let through are those of targets that cannot
  // be synced, such as pipes and some devices.
  bool close() override {
    if (fd_ < 0) return !failed_;
    // Data that the disk refuses late (a removable drive, a network folder)
    // shows up here, not at the write.
    if (writing_ && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) failed_ = true;
    // Linux releases the descriptor even when close is interrupted.
    if (::close(fd_) != 0 && errno != EINTR) failed_ = true;
    fd_ = -1;
    return !failed_;
  }

 private:
  int fd_;
  // Files opened for reading skip the fsync in close().
  bool writing_;
  // Never cleared once set, so one check of the result of close() covers all the writes before it.
  bool failed_ = false;
};

// What a program gets for the NUL device: reads find the end at once,
// writes vanish.
class NullDevice final : public File {
 public:
  int32_t read(void*, int32_t) override { return 0; }
  // Claims that everything was written; a smaller count would look like a full disk to the
  // program.
  int32_t write(const void*, int32_t n) override { return n > 0 ? n : 0; }
  bool seek(int32_t offset) override { return offset >= 0; }
  int32_t size() override { return 0; }
  bool close() override { return true; }
};

enum class DeviceName { kNone, kNul, kOther };

DeviceName deviceOfName(std::string_view name);

// DOS device names are reserved in every folder, with any extension and
// with or without a colon ("NUL", "C:\ART\nul.txt", "LPT1:").
DeviceName deviceNamed(std::string_view dosPath) {
  // Reduces the path to its last name. For "C:\ART\nul.txt" that is what follows the last
  // backslash; for "C:NUL" the drive prefix goes first. The closing colon goes last, so "LPT1:"
  // and "LPT1: " both end up as LPT1.
  const size_t slash = dosPath.find_last_of('\\');
  std::string_view last = slash == std::string_view::npos ? dosPath : dosPath.substr(slash + 1);
  if (slash == std::string_view::npos && last.size() >= 2 && last[1] == ':') last.remove_prefix(2);
  last = withoutTrailingBlanks(last);
  if (!last.empty() && last.back() == ':') last.remove_suffix(1);
  return deviceOfName(last);
}

// The device a file name stands for, its extension aside ("NUL", "con.txt").
DeviceName deviceOfName(std::string_view name) {
  // Cuts at the first point, so "nul.tar.gz" stands for the device as well.
  const std::string base = upperCase(name.substr(0, name.find('.')));
  if (base == "NUL") return DeviceName::kNul;
  if (base == "CON" || base == "AUX" || base == "PRN") return DeviceName::kOther;
  // The digits 1 to 9 count, and the length must be four: COM1 is a device, COM0 and COM10 are
  // ordinary names.
  if (base.size() == 4 && (base.starts_with("LPT") || base.starts_with("COM")) && base[3] >= '1' && base[3] <= '9')
    return DeviceName::kOther;
  return DeviceName::kNone;
}

// Makes a folder and the missing folders above it, each readable and
// writable by the user alone (as the XDG base folders are to be made).
void makePrivateFolders(const std::string& folder) {
  // Climbs until it meets a folder that exists, then creates the missing ones on the way back
  // down. The result of mkdir is not reported; if it failed, the resolve that follows in the
  // callers finds no folder and refuses the path.
  struct stat st {};
  if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return;
  const size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0) makePrivateFolders(folder.substr(0, slash));
  ::mkdir(folder.c_str(), 0700);
}

// O_CLOEXEC keeps the descriptor out of programs started later. The mode 0666 matters only with
// O_CREAT and is narrowed by the umask. On failure errno is still that of open, which createBeside
// reads.
int openRetrying(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opened without blocking (a pipe without a partner would wait forever),
// then checked: reading takes regular files only, writing also devices and
// pipes.
std::unique_ptr<File> openHost(const std::string& path, int flags, bool writing) {
  const int fd = openRetrying(path, flags | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Examines the open descriptor, not the path, so the file checked is the file used. This is also
  // where a folder opened for reading is turned away.
  const bool usable = ::fstat(fd, &st) == 0 &&
                      (S_ISREG(st.st_mode) || (writing && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))));
  // O_NONBLOCK was wanted for the open alone. Left on, a full pipe would make write fail with
  // EAGAIN, which HostFile takes for an error.
  if (!usable || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<HostFile>(fd, writing);
}

// The folder of a DOS path (".", "C:", "C:\\", "C:\\ART") and its last name.
std::pair<std::string, std::string> splitDosPath(std::string_view dosPath) {
  // "C:\ART\A.TIF" gives "C:\ART" and "A.TIF". Directly below the root the backslash stays with
  // the folder: "C:\A.TIF" gives "C:\", because "C:" alone would mean the current directory of
  // that drive. "C:A.TIF" does give "C:" for that reason.
  const size_t slash = dosPath.rfind('\\');
  if (slash != std::string_view::npos) {
    const bool root = slash == 0 || (slash == 2 && dosPath[1] == ':');
    return {std::string(dosPath.substr(0, root ? slash + 1 : slash)), std::string(dosPath.substr(slash + 1))};
  }
  if (dosPath.size() >= 2 && dosPath[1] == ':') return {std::string(dosPath.substr(0, 2)), std::string(dosPath.substr(2))};
  return {".", std::string(dosPath)};
}

std::string hostFolderOf(const std::string& hostPath) {
  // For "/a.tif" the slash is at 0 and the folder is "/", where a plain substr would give an empty
  // string.
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// The letters only make a collision rare; that a name is really new is settled by O_EXCL in
// createNew. Beyond 16 letters the random bytes repeat.
std::string randomLetters(size_t n) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out(n, 'x');
  unsigned char bytes[16] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Stands in when the kernel gives no random bytes: process number and time differ between
    // processes and runs. The 8 bytes of the seed are used twice to fill the 16.
    const auto seed = static_cast<uint64_t>(::getpid()) * 2654435761u ^ static_cast<uint64_t>(::time(nullptr));
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i % 8 * 8));
  }
  for (size_t i = 0; i < n; ++i) out[i] = kLetters[bytes[i % sizeof bytes] % (sizeof kLetters - 1)];
  return out;
}

// A new file that nothing else can have made or redirected: O_EXCL never
// opens what is there, links included.
int createNew(const std::string& hostPath) {
  return openRetrying(hostPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
}

}  // namespace

// Takes over the descriptor. Device and inode are read from it now, so that commitTo and discard
// can later tell whether the path still names this file. The registry is not owned and may be
// null.
TemporaryFile::TemporaryFile(int fd, std::string hostPath, HalfFileRegistry* registry)
    : path_(std::move(hostPath)), registry_(registry) {
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  file_ = std::make_unique<HostFile>(fd, true);
  if (registry_) slot_ = registry_->remember(path_);
}

// Does nothing after a successful commit; otherwise the unfinished file is closed and deleted.
TemporaryFile::~TemporaryFile() { discard(); }

int32_t TemporaryFile::read(void* destination, int32_t n) { return file_->read(destination, n); }
int32_t TemporaryFile::write(const void* source, int32_t n) { return file_->write(source, n); }
bool TemporaryFile::seek(int32_t offset) { return file_->seek(offset); }
int32_t TemporaryFile::size() { return file_->size(); }
bool TemporaryFile::close() { return file_->close(); }

// The steps have a fixed order: mode, identity check, close with its fsync, then rename. The data
// is thus written out before the old target disappears, and rename swaps the two in one step. On
// failure the target is as it was and the temporary file is discarded.
bool TemporaryFile::commitTo(const std::string& hostTarget) {
  if (gone_) return false;
  // The mode of the file it replaces (a new one keeps the usual mode).
  struct stat target {};
  // 07777 keeps the permission bits and drops the file type that st_mode also holds.
  if (::stat(hostTarget.c_str(), &target) == 0 && S_ISREG(target.st_mode))
    ::chmod(path_.c_str(), target.st_mode & 07777);
  struct stat now {};
  // lstat, so that a link put in place of the file is seen as a link and not taken for what it
  // points to.
  const bool ours = ::lstat(path_.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_;
  // close() stands first so that it runs in every case. It also returns false for a write that
  // failed long before, which keeps an incomplete file from replacing a good one.
  if (!file_->close() || !ours || ::rename(path_.c_str(), hostTarget.c_str()) != 0) {
    discard();
    return false;
  }
  // From here on the destructor must leave path_ alone: the name is no longer this object's.
  gone_ = true;
  if (registry_) registry_->forget(slot_);
  return true;
}

void TemporaryFile::discard() {
  if (gone_) return;
  // Set before the work, so a second call, from the destructor for instance, returns at once.
  gone_ = true;
  file_->close();
  struct stat st {};
  // Deletes the name only while it still belongs to the file created here; something else that has
  // taken it stays.
  if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) ::unlink(path_.c_str());
  if (registry_) registry_->forget(slot_);
}

// Follows links, so a link and its target have the same identity. That lets callers notice two
// paths to one file.
std::optional<FileIdentity> hostFileIdentity(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

bool FolderLock::tryTake() {
  if (held_) return true;
  // Never waits. A lock held elsewhere or an interrupting signal gives false, and the caller may
  // try again. Other errors, as from a file system without locks, count as taken.
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR)) held_ = true;
  return held_;
}

bool isShortName(std::string_view name) { return isShortNameOrPattern(name, false); }

bool isShortPattern(std::string_view pattern) { return isShortNameOrPattern(pattern, true); }

// Both sides are brought to 11 characters and compared place by place. A question mark also
// matches the blank padding, so "A?" finds both A and AB. "*" leaves the extension field blank,
// and a blank must meet a blank.
bool matchesPattern(std::string_view name, std::string_view pattern) {
  const auto n = directoryForm(name);
  const auto p = directoryForm(pattern);
  for (size_t i = 0; i < n.size(); ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

std::string shortNameOf(std::string_view hostName) {
  // A host file named like a device (nul, con.txt) would open the device
  // under its own name: it gets an alias like any other name DOS cannot have.
  if (isShortName(hostName) && deviceOfName(hostName) == DeviceName::kNone) return upperCase(hostName);
  // Leading points go first, so that ".profile" yields the prefix PRO; otherwise its point would
  // be taken for the start of an extension.
  std::string_view rest = hostName;
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  const size_t lastDot = rest.rfind('.');
  std::string base, ext;
  // Without a point lastDot is npos and substr takes the whole name. Characters that are not
  // allowed are passed over without using up one of the three places.
  for (char c : rest.substr(0, lastDot))
    if (isNameCharacter(c) && base.size() < kAliasPrefix) base += upper(c);
  if (lastDot != std::string_view::npos)
    for (char c : rest.substr(lastDot + 1))
      if (isNameCharacter(c) && ext.size() < 3) ext += upper(c);
  // FNV-1a over the host name's bytes, written as base-36 digits.
  uint32_t hash = 2166136261u;
  // Hashes the name untouched, case and removed characters included, so "Poster print.tif" and
  // "poster print.tif" share a prefix but normally not the digits. The cast keeps bytes above 127
  // from being sign-extended; the product wraps at 32 bits, as FNV intends.
  for (char c : hostName) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  std::string tail(kAliasHashDigits, '0');
  // Fills from the right with the lowest digit first, which keeps the hash modulo 36 to the 4th.
  // Changing any of this gives files new names in the eyes of DOS programs that have stored the
  // old ones.
  for (size_t i = kAliasHashDigits; i-- > 0; hash /= 36) tail[i] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[hash % 36];
  // At most 3 + 1 + 4 = 8 characters. If no character of the name is allowed, "~" and the digits
  // remain, which is still a valid name.
  std::string alias = base + "~" + tail;
  if (!ext.empty()) alias += '.' + ext;
  return alias;
}

std::vector<ShortName> reachableShortNames(std::vector<std::string> hostNames,
                                           const std::function<bool(const std::string&, const std::string&)>& sameFile) {
  // Sorting decides which of several names for one file stands for it, whatever order the folder
  // was read in. Exact duplicates go, since a name would otherwise meet itself as a clash.
  std::sort(hostNames.begin(), hostNames.end());
  hostNames.erase(std::unique(hostNames.begin(), hostNames.end()), hostNames.end());
  std::vector<ShortName> named;
  std::map<std::string, size_t> first;  // DOS name: index in named of its first entry
  std::set<std::string> clashes;
  for (const auto& name : hostNames) {
    if (name == "." || name == "..") continue;
    ShortName entry{name, shortNameOf(name)};
    // emplace leaves an existing entry alone and returns it. The map holds an index, not a
    // pointer, because named moves its elements as it grows.
    const auto [at, isNew] = first.emplace(entry.dosName, named.size());
    if (isNew) {
      named.push_back(std::move(entry));
    } else if (!sameFile || !sameFile(named[at->second].hostName, name)) {
      // Different files a.txt and A.TXT both become A.TXT, and the name is marked. One mismatch
      // with the first entry is enough; a later link to that first file does not lift the mark.
      clashes.insert(entry.dosName);
    }
  }
  // Done after the loop: the indices in first must hold until then, and a third entry with the
  // same DOS name still has to find the first one.
  std::erase_if(named, [&clashes](const ShortName& n) { return clashes.count(n.dosName) != 0; });
  return named;
}

// A missing name and a clash both give nullopt; callers cannot tell them apart here.
std::optional<std::string> hostNameIn(const std::string& hostFolder, std::string_view dosName) {
  Lookup entry = lookUp(hostFolder, dosName);
  if (entry.kind != Lookup::kOne) return std::nullopt;
  return std::move(entry.hostName);
}

// Reads the link that Linux keeps for the running process; an empty string means it could not be
// read.
std::string runningProgramHostPath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

DosDrives::DosDrives(std::map<char, std::string> drives, char currentDrive, std::string currentDirectory) {
  for (auto& [letter, folder] : drives) {
    const char key = upper(letter);
    // Keys are kept in upper case, which the lookups rely on. Entries with another character or an
    // empty folder are dropped.
    if (key >= 'A' && key <= 'Z' && !folder.empty()) drives_[key] = normalizedFolder(folder);
  }
  // At least one drive must exist, since the next line falls back on the first; without any usable
  // entry, C: is the whole host file system.
  if (drives_.empty()) drives_['C'] = "/";
  currentDrive_ = drives_.count(upper(currentDrive)) ? upper(currentDrive) : drives_.begin()->first;
  // resolve reads drives_ and currentDrive_, so both must be set by now. A start directory that is
  // not there is no error: the drive then starts at its root.
  if (auto where = resolve(std::string(1, currentDrive_) + ":" + currentDirectory, false)) {
    struct stat st {};
    if (::stat(where->hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      currentDirectories_[currentDrive_] = where->components;
  }
}

DosDrives DosDrives::fromEnvironment() {
  std::map<char, std::string> map;
  if (const char* driveMap = std::getenv("KORVO_DRIVES")) {
    for (std::string_view entry : split(driveMap, ',')) {
      while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
      entry = withoutTrailingBlanks(entry);
      const char letter = entry.empty() ? 0 : upper(entry[0]);
      // "C=/home/art, D=/mnt/scans" gives two drives. Entries without "=" in second place or
      // without a folder are skipped, and for a repeated letter the last one counts. A folder with
      // a comma in its name cannot be given.
      if (entry.size() >= 3 && letter >= 'A' && letter <= 'Z' && entry[1] == '=')
        map[letter] = std::string(entry.substr(2));
    }
  }
  DosDrives drives(std::move(map), 'C', "\\");
  drives.currentDrive_ = drives.drives_.count('C') ? 'C' : drives.drives_.begin()->first;

  std::error_code error;
  const auto cwd = realPath(std::filesystem::current_path(error).string());
  if (error || !cwd) return drives;
  size_t bestLength = 0;
  bool found = false;
  std::string bestRoot;
  for (const auto& [letter, folder] : drives.drives_) {
    const auto root = realPath(folder);
    // The deepest drive folder around the working directory wins. With C=/ and D=/home/art, a
    // start in /home/art/scans gives D: and \SCANS. Both sides are real paths, so links in the
    // drive map do not spoil the comparison.
    if (root && isInside(*cwd, *root) && (!found || root->size() > bestLength)) {
      found = true;
      bestLength = root->size();
      bestRoot = *root;
      drives.currentDrive_ = letter;
    }
  }
  if (!found) return drives;
  std::vector<std::string> components;
  // The rest of the path begins with a slash, which split turns into an empty part; the test below
  // drops it.
  for (std::string_view part : split(std::string_view(*cwd).substr(bestRoot == "/" ? 0 : bestRoot.size()), '/'))
    if (!part.empty()) components.emplace_back(part);
  drives.currentDirectories_[drives.currentDrive_] = std::move(components);
  return drives;
}

// Takes the drives of drives_ only, so a hidden drive cannot become current. The current directory
// of each drive is kept when switching.
bool DosDrives::setCurrentDrive(char letter) {
  if (!driveIsValid(letter)) return false;
  currentDrive_ = upper(letter);
  return true;
}

bool DosDrives::driveIsValid(char letter) const { return drives_.count(upper(letter)) != 0; }

// Expects a letter in upper case, as resolve passes it. The pointer leads into the maps and holds
// only until that entry is removed or the map goes away.
const std::string* DosDrives::folderOf(char drive) const {
  if (const auto it = drives_.find(drive); it != drives_.end()) return &it->second;
  if (const auto it = hiddenDrives_.find(drive); it != hiddenDrives_.end()) return &it->second;
  return nullptr;
}

// Has to run before resolve, which finds nothing below a folder that does not exist. Paths on
// ordinary drives, or without a drive, are left alone.
void DosDrives::makeHiddenFolder(std::string_view dosPath) const {
  if (dosPath.size() < 2 || dosPath[1] != ':') return;
  if (const auto hidden = hiddenDrives_.find(dosPath[0]); hidden != hiddenDrives_.end()) makePrivateFolders(hidden->second);
}

void DosDrives::addHiddenDrive(char character, std::string hostFolder) {
  // Letters are refused, so a hidden drive can never cover one of the ordinary drives.
  if ((character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') || hostFolder.empty()) return;
  hiddenDrives_[character] = normalizedFolder(hostFolder);
}

// Builds text for display without looking at the disk. With a hidden drive at /home/art/set, the
// rest "\SUB\A.CFG" is shown as /home/art/set/SUB/A.CFG; the DOS names are not replaced by host
// names.
std::string DosDrives::shownName(std::string_view dosPath) const {
  if (dosPath.size() < 2 || dosPath[1] != ':') return std::string(dosPath);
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
  const char drive = letter == 0 ? currentDrive_ : upper(letter);
  const auto folder = drives_.find(drive);
  if (folder == drives_.end()) return "";
  const auto it = currentDirectories_.find(drive);
  if (it == currentDirectories_.end() || it->second.empty()) return "\\";
  // The names are looked up afresh because the host folder may have changed since the directory
  // was set; an empty string means that it can no longer be reached.
  return dosNamesBelow(folder->second, it->second).value_or("");
}

bool DosDrives::setCurrentDirectory(std::string_view dosPath) {
  const auto where = resolve(dosPath, false);
  struct stat st {};
  if (!where || ::stat(where->hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Stored for the drive named in the path; the current drive stays the same, as with CD in DOS.
  currentDirectories_[where->drive] = where->components;
  return true;
}

// Turns a DOS path into host components, one lookUp per name. With allowNew the last name alone
// may be missing, and exists is then false; a missing folder on the way, a clash or an invalid
// name gives nullopt.
std::optional<DosDrives::Resolved> DosDrives::resolve(std::string_view dosPath, bool allowNew) const {
  // A slash would act as a separator on the host, and a zero byte would cut the path short in
  // system calls. The length 2 is needed for the zero to be part of the searched set.
  if (dosPath.empty() || dosPath.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    return std::nullopt;
  Resolved result;
  result.drive = currentDrive_;
  std::string_view rest = dosPath;
  if (rest.size() >= 2 && rest[1] == ':') {
    result.drive = upper(rest[0]);
    rest.remove_prefix(2);
  }
  const std::string* folder = folderOf(result.drive);
  if (!folder) return std::nullopt;
  if (!rest.empty() && rest.front() == '\\') {
    rest.remove_prefix(1);
  } else if (const auto current = currentDirectories_.find(result.drive); current != currentDirectories_.end()) {
    // No leading backslash: the path starts at that drive's own current directory. With \ART
    // current on C:, "C:A.TIF" means C:\ART\A.TIF.
    result.components = current->second;
  }

  // Holds for "C:" and "C:\" too, where no name follows and the folder itself is meant.
  result.exists = true;
  if (!rest.empty()) {
    const auto parts = split(rest, '\\');
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string_view part = withoutTrailingBlanks(parts[i]);
      // An empty part comes from a doubled or a trailing backslash, so "C:\ART\" is refused; find
      // removes such a backslash before it calls.
      if (part.empty() || !result.exists) return std::nullopt;
      if (part == ".") continue;
      if (part == "..") {
        // Goes up along the path as written, not along a link's target, and stays at the root when
        // there is nothing left to remove.
        if (!result.components.empty()) result.components.pop_back();
        continue;
      }
      const std::string_view name = withoutEmptyExtension(part);
      if (!isShortName(name)) return std::nullopt;
      const Lookup entry = lookUp(joinHost(*folder, result.components), name);
      if (entry.kind == Lookup::kOne) {
        result.components.push_back(entry.hostName);
      } else if (entry.kind == Lookup::kNone && allowNew && i + 1 == parts.size()) {
        // Kept in the case the caller used; later lookups ignore case and find it again.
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
  // realPath needs something that exists, so for a new name its folder is checked instead: for
  // C:\ART\NEW.TIF that is 1 of 2 components. The subtraction cannot go below zero, as exists is
  // false only after a name was added.
  const size_t checked = result.exists ? result.components.size() : result.components.size() - 1;
  const auto target = realPath(joinHost(*folder, result.components, checked));
  if (!root || !target || !isInside(*target, *root)) return std::nullopt;
  // The path with its links unresolved, so that remove deletes a link and not its target.
  result.hostPath = joinHost(*folder, result.components);
  return result;
}

std::optional<std::string> DosDrives::hostPath(std::string_view dosPath) const {
  if (auto where = resolve(dosPath, true)) return where->hostPath;
  return std::nullopt;
}

// The reverse of resolve, for ordinary drives only: the deepest drive folder that contains the
// real path gives the letter. An empty string means that no drive holds the path or that one of
// its names cannot be reached from DOS.
std::string DosDrives::dosPathOf(std::string_view hostPath) const {
  const auto real = realPath(std::string(hostPath));
  if (!real) return "";
  std::optional<std::string> bestRoot;
  char bestLetter = 0;
  for (const auto& [letter, folder] : drives_) {
    const auto root = realPath(folder);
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
  // A search for the volume label alone finds nothing; with other bits set as well, the search
  // goes on.
  if (attributeMask == attr::kVolume) return found;
  // The folder part ends at the last backslash, or after "X:".
  size_t split = fileSpec.rfind('\\');
  if (split == std::string_view::npos && fileSpec.size() >= 2 && fileSpec[1] == ':') split = 1;
  // "C:*.TIF" is split into "C:" and "*.TIF", "C:\ART\*.TIF" into "C:\ART\" and "*.TIF". Without
  // either separator the search is in the current directory.
  std::string folderPath(split == std::string_view::npos ? "." : fileSpec.substr(0, split + 1));
  // resolve refuses a trailing backslash, so it goes, except in "\" and "C:\", where it stands for
  // the root.
  if (folderPath.size() > 1 && folderPath.back() == '\\' && folderPath != "\\" &&
      !(folderPath.size() == 3 && folderPath[1] == ':')) {
    folderPath.pop_back();
    // Two backslashes before the pattern (\\*.* as typed): an empty folder
    // name, which no path may have.
    if (folderPath.back() == '\\') return found;
  }
  const std::string_view pattern =
      withoutTrailingBlanks(split == std::string_view::npos ? fileSpec : fileSpec.substr(split + 1));
  if (!isShortPattern(pattern)) return found;

  const auto where = resolve(folderPath, false);
  struct stat st {};
  if (!where || ::stat(where->hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return found;
  const auto root = realPath(*folderOf(where->drive));
  if (!root) return found;

  // As in DOS, a root has no dot entries, and elsewhere they appear only if folders are asked for.
  if (!where->components.empty() && (attributeMask & attr::kDirectory)) {
    for (const char* dots : {".", ".."})
      if (matchesPattern(dots, pattern)) found.push_back({dots, attr::kDirectory, 0, dots});
  }
  auto names = reachableEntries(where->hostPath);
  // reachableEntries sorts by host name; an alias can belong in quite another place, so the list
  // is sorted again by what DOS sees.
  std::sort(names.begin(), names.end(), [](const ShortName& a, const ShortName& b) { return a.dosName < b.dosName; });
  for (const auto& name : names) {
    if (!matchesPattern(name.dosName, pattern)) continue;
    const std::string path = joinHost(where->hostPath, {name.hostName});
    struct stat entry {}, link {};
    // lstat describes the entry itself, stat what it leads to. A link to nothing fails the second
    // and is not listed.
    if (::lstat(path.c_str(), &link) != 0 || ::stat(path.c_str(), &entry) != 0) continue;
    if (S_ISLNK(link.st_mode)) {
      const auto target = realPath(path);
      // The same limit as in resolve: a link that leads out of the drive could not be opened, so
      // it is not shown.
      if (!target || !isInside(*target, *root)) continue;
    }
    DirectoryEntry e;
    e.name = name.dosName;
    e.hostName = name.hostName;
    if (S_ISDIR(entry.st_mode)) {
      e.attributes = attr::kDirectory;
    } else if (S_ISREG(entry.st_mode)) {
      e.attributes = attr::kArchive;
      e.size = clampedSize(entry.st_size);
      if (::access(path.c_str(), W_OK) != 0) e.attributes |= attr::kReadOnly;
    } else {
      // Devices, pipes and sockets are not listed.
      continue;
    }
    if (name.hostName.front() == '.') e.attributes |= attr::kHidden;
    const uint8_t special = e.attributes & (attr::kHidden | attr::kSystem | attr::kDirectory);
    // Hidden entries and folders must be asked for, each by its own bit: a folder .cache needs
    // both the hidden and the directory bit in the mask. Archive and read-only never exclude an
    // entry.
    if ((special & ~attributeMask) != 0) continue;
    found.push_back(std::move(e));
  }
  return found;
}

std::unique_ptr<File> DosDrives::openRead(std::string_view dosPath) const {
  // Comes before resolve, because a device name counts in every folder, even one that does not
  // exist. Devices other than NUL cannot be opened.
  if (const DeviceName device = deviceNamed(dosPath); device != DeviceName::kNone)
    return device == DeviceName::kNul ? std::make_unique<NullDevice>() : nullptr;
  const auto where = resolve(dosPath, false);
  if (!where) return nullptr;
  return openHost(where->hostPath, O_RDONLY, false);
}

std::unique_ptr<File> DosDrives::openForWriting(std::string_view dosPath, int flags) const {
  if (const DeviceName device = deviceNamed(dosPath); device != DeviceName::kNone)
    return device == DeviceName::kNul ? std::make_unique<NullDevice>() : nullptr;
  makeHiddenFolder(dosPath);
  const auto where = resolve(dosPath, true);
  // No components means the root of a drive, which is not a file.
  if (!where || where->components.empty()) return nullptr;
  // A new name is created where it is: not through a link that appeared
  // since the check.
  return openHost(where->hostPath, flags | O_WRONLY | O_CREAT | (where->exists ? 0 : O_NOFOLLOW), true);
}

std::unique_ptr<File> DosDrives::create(std::string_view dosPath) const { return openForWriting(dosPath, O_TRUNC); }

std::unique_ptr<File> DosDrives::openAppend(std::string_view dosPath) const {
  // With O_APPEND each write goes to the end of the file, whatever seek did before.
  return openForWriting(dosPath, O_APPEND);
}

bool DosDrives::remove(std::string_view dosPath) const {
  if (deviceNamed(dosPath) != DeviceName::kNone) return false;
  const auto where = resolve(dosPath, false);
  struct stat st {};
  // lstat and unlink both act on a link itself, so its target survives. Folders are refused.
  if (!where || where->components.empty() || ::lstat(where->hostPath.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    return false;
  return ::unlink(where->hostPath.c_str()) == 0;
}

std::unique_ptr<TemporaryFile> DosDrives::createTemporary(std::string_view dosPath) const {
  if (deviceNamed(dosPath) != DeviceName::kNone) return nullptr;
  makeHiddenFolder(dosPath);
  // Works on the last name apart from its folder, since the folder must exist while the name is
  // about to be made new.
  const auto [folderPath, lastName] = splitDosPath(dosPath);
  const std::string_view name = withoutEmptyExtension(withoutTrailingBlanks(lastName));
  if (!isShortName(name)) return nullptr;
  const auto folder = resolve(folderPath, false);
  struct stat st {};
  if (!folder || ::stat(folder->hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  // Whatever has the name now is a leftover: a link goes, not what it leads to.
  if (const auto stale = hostNameIn(folder->hostPath, name)) {
    const std::string path = joinHost(folder->hostPath, {*stale});
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    ::unlink(path.c_str());
  }
  const std::string path = joinHost(folder->hostPath, {std::string(name)});
  // If something takes the name between the removal and this call, creation fails instead of
  // opening it.
  const int fd = createNew(path);
  if (fd < 0) return nullptr;
  return std::make_unique<TemporaryFile>(fd, path, halfFiles_);
}

OutputPlace DosDrives::outputPlace(std::string_view dosPath) const {
  OutputPlace place;
  makeHiddenFolder(dosPath);
  if (const DeviceName device = deviceNamed(dosPath); device != DeviceName::kNone) {
    if (device == DeviceName::kNul) place.kind = OutputPlace::Kind::kNul;
    return place;
  }
  const auto where = resolve(dosPath, true);
  if (!where || where->components.empty()) return place;
  // Nothing to examine yet; the path from resolve is used as it is.
  if (!where->exists) {
    place.kind = OutputPlace::Kind::kFile;
    place.hostPath = where->hostPath;
    return place;
  }
  const auto real = realPath(where->hostPath);
  struct stat st {};
  if (!real || ::stat(real->c_str(), &st) != 0) return place;
  // The real path, so that a file renamed onto it replaces the link's target and the link stays a
  // link.
  place.hostPath = *real;
  if (S_ISREG(st.st_mode)) {
    // A file this process may not write stays as it is.
    if (::access(real->c_str(), W_OK) == 0) place.kind = OutputPlace::Kind::kFile;
  } else if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
    // A rename would replace the device or pipe by a plain file, so createBeside refuses this
    // kind.
    place.kind = OutputPlace::Kind::kDirect;
  }
  return place;
}

std::unique_ptr<TemporaryFile> DosDrives::createBeside(const OutputPlace& place) const {
  if (place.kind != OutputPlace::Kind::kFile) return nullptr;
  // In the same folder as the target, because rename works only within one file system.
  const std::string folder = hostFolderOf(place.hostPath);
  const std::string name = place.hostPath.substr(place.hostPath.rfind('/') + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = joinHost(folder, {"." + name + ".korvo-" + randomLetters(6)});
    const int fd = createNew(path);
    if (fd >= 0) return std::make_unique<TemporaryFile>(fd, path, halfFiles_);
    // Only a name already taken is worth another try; a full disk or a folder without write
    // permission would fail each time.
    if (errno != EEXIST) return nullptr;
  }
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
  // Opens the folder itself, as flock needs no more than a descriptor. The lock is not taken yet:
  // that is up to tryTake.
  const int fd = openRetrying(where->hostPath, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return nullptr;
  return std::make_unique<FolderLock>(fd);
}

bool DosDrives::rename(std::string_view fromDosPath, std::string_view toDosPath) const {
  if (deviceNamed(fromDosPath) != DeviceName::kNone || deviceNamed(toDosPath) != DeviceName::kNone) return false;
  const auto from = resolve(fromDosPath, false);
  const auto to = resolve(toDosPath, true);
  if (!from || !to || from->drive != to->drive || from->components.empty() || to->components.empty()) return false;
  // An existing target is never replaced. Success without doing anything is reported when both
  // paths name the same entry, as for A.TXT to a.txt.
  if (to->exists) return to->hostPath == from->hostPath;
  // Checks for the target and renames in one step, so a file that appeared after resolve is not
  // overwritten.
  if (::renameat2(AT_FDCWD, from->hostPath.c_str(), AT_FDCWD, to->hostPath.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  // File systems without the no-replace form: the name was free a moment ago.
  if (errno != EINVAL && errno != ENOSYS) return false;
  return ::rename(from->hostPath.c_str(), to->hostPath.c_str()) == 0;
}

}  // namespace platform
