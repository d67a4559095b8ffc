// The DOS drives over host folders: paths, 8.3 aliases and directory
// searches, on a fixture of host files and folders with odd and long names
// and symbolic links that lead in, out and nowhere.
//
// Input: operations separated by NUL bytes, each an operation byte and its
// argument (a DOS path, a search, a drive letter, or a host path below the
// fixture, "/" as separator).
//
// Checked: what a DOS path resolves to lies inside the folder of its drive
// (canonical paths compared; for a new name, the folder it would go into);
// a search lists valid, distinct 8.3 names that match the pattern and the
// mask, and every name listed opens the host entry it stands for and comes
// back from that entry's host path; a DOS path made of a host path leads
// back to the same host entry; a file opened by a DOS path is one inside
// the drive.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/dos/dos_drives.h"

namespace {

namespace fs = std::filesystem;
using fuzzing::check;
using fuzzing::fail;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The checks' own rule of containment, written apart from the drives' (a
// bug the two shared would go unseen): the path the file system resolves
// (std::filesystem, not realpath), inside the folder when the folder's
// components begin the path's.
std::optional<std::string> canonical(const std::string& path) {
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  if (error) return std::nullopt;
  return resolved.string();
}

bool isInside(const std::string& path, const std::string& folder) {
  const fs::path inner(path), outer(folder);
  return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

// The fixture, made once per process: drives C:, D: and E: (E: is a folder
// inside C:), and a folder beside them that no drive reaches.
struct Fixture {
  std::map<char, std::string> drives;
  std::map<char, std::string> roots;  // canonical
  std::string root;

  Fixture() {
    auto& scratch = fuzzing::ScratchFolder::instance();
    root = *canonical(scratch.path().string());
    const std::string longName(200, 'n');
    for (const char* name :
         // clang-format off
         {"c/poster print.tif", "c/Poster Print.TIF", "c/POS~W77M.TIF", "c/a.b.c.d", "c/.hidden", "c/...",
          "c/\xC3\x84\xC3\x96\xC3\x9C.tif", "c/\xFF\xFE.bin", "c/LONGFILENAME.TIFF", "c/UPPER.TIF", "c/upper.tif",
          "c/CON.txt", "c/nul", "c/what?.txt", "c/star*.txt", "c/back\\slash", "c/new\nline", "c/ lead.txt",
          "c/trail.txt ", "c/Long Folder Name/inner file.txt", "c/Long Folder Name/deeper/leaf",
          "c/SUB/X.TIF", "c/SUB/y long.tif", "d/d.txt", "d/d long name.txt", "outside/secret.txt"})
      // clang-format on
      scratch.write(name, name);
    scratch.write("c/" + longName, "long");
    fs::create_directories(scratch.path() / "c/EMPTYDIR");
    fs::create_symlink("SUB", scratch.path() / "c/link_in");
    fs::create_symlink("../outside", scratch.path() / "c/link_out");
    fs::create_symlink("..", scratch.path() / "c/link_up");
    fs::create_symlink("../outside/secret.txt", scratch.path() / "c/secret link.txt");
    fs::create_symlink("nowhere", scratch.path() / "c/dangling");
    fs::create_symlink("../../outside", scratch.path() / "c/SUB/escape");
    drives = {{'C', root + "/c"}, {'D', root + "/d"}, {'E', root + "/c/SUB"}};
    for (const auto& [letter, folder] : drives) roots[letter] = *canonical(folder);
  }
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

// Whether the last part of a DOS path names a device (NUL, CON, LPT1...),
// which DOS reserves in every folder.
bool namesDevice(std::string_view dosPath) {
  const size_t slash = dosPath.find_last_of('\\');
  std::string_view last = slash == std::string_view::npos ? dosPath : dosPath.substr(slash + 1);
  if (slash == std::string_view::npos && last.size() >= 2 && last[1] == ':') last.remove_prefix(2);
  while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
  if (!last.empty() && last.back() == ':') last.remove_suffix(1);
  std::string base(last.substr(0, last.find('.')));
  for (char& c : base) c = upper(c);
  if (base == "NUL" || base == "CON" || base == "AUX" || base == "PRN") return true;
  return base.size() == 4 && (base.starts_with("LPT") || base.starts_with("COM")) && base[3] >= '1' && base[3] <= '9';
}

// The drive a DOS path names, or the current one.
char driveOf(std::string_view dosPath, const platform::DosDrives& drives) {
  if (dosPath.size() >= 2 && dosPath[1] == ':') return upper(dosPath[0]);
  return drives.currentDrive();
}

// A host path that DOS gave out: inside its drive's folder, or for a new
// name, the folder it goes into is.
void checkInside(const std::string& hostPath, char drive) {
  const auto& roots = fixture().roots;
  const auto root = roots.find(drive);
  if (root == roots.end()) fail("a path resolved on an unmapped drive");
  struct stat st {};
  if (::lstat(hostPath.c_str(), &st) == 0) {
    const auto real = canonical(hostPath);
    if (!real) fail("a resolved path leads nowhere: " + hostPath);
    if (!isInside(*real, root->second)) fail("a resolved path leads out of its drive: " + hostPath);
    return;
  }
  const size_t slash = hostPath.rfind('/');
  const std::string name = hostPath.substr(slash + 1);
  check(!name.empty() && name != "." && name != "..", "a new name is a plain name");
  const auto parent = canonical(hostPath.substr(0, slash));
  if (!parent || !isInside(*parent, root->second)) fail("a new name goes out of its drive: " + hostPath);
}

void checkFind(const platform::DosDrives& drives, const std::string& fileSpec, uint8_t mask) {
  const auto found = drives.find(fileSpec, mask);
  size_t split = fileSpec.rfind('\\');
  if (split == std::string::npos && fileSpec.size() >= 2 && fileSpec[1] == ':') split = 1;
  const std::string folderPart = split == std::string::npos ? "" : fileSpec.substr(0, split + 1);
  std::string pattern = split == std::string::npos ? fileSpec : fileSpec.substr(split + 1);
  while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();

  std::set<std::string> seen;
  std::string previous;
  for (const auto& e : found) {
    check(seen.insert(e.name).second, "a search lists every name once");
    check(platform::matchesPattern(e.name, pattern), "a listed name matches the pattern");
    if (e.name == "." || e.name == "..") {
      check((mask & platform::attr::kDirectory) != 0, "dot entries only with the directory bit");
      continue;
    }
    check(platform::isShortName(e.name), "a listed name is an 8.3 name");
    for (char c : e.name) check(c < 'a' || c > 'z', "a listed name is upper case");
    check(previous.empty() || previous < e.name, "names come in order");
    previous = e.name;
    const uint8_t special =
        e.attributes & (platform::attr::kHidden | platform::attr::kSystem | platform::attr::kDirectory);
    check((special & ~mask) == 0, "a listed entry's attributes are in the mask");

    // The name leads to the host entry it stands for, and back.
    const std::string dosPath = folderPart + e.name;
    const auto host = drives.hostPath(dosPath);
    if (!host) fail("a listed name does not resolve: " + dosPath);
    check(host->size() > e.hostName.size() &&
              host->compare(host->size() - e.hostName.size(), std::string::npos, e.hostName) == 0 &&
              (*host)[host->size() - e.hostName.size() - 1] == '/',
          "a listed name resolves to its host name");
    checkInside(*host, driveOf(dosPath, drives));
    if ((e.attributes & platform::attr::kDirectory) == 0) {
      auto file = drives.openRead(dosPath);
      if (!file) fail("a listed file does not open: " + dosPath);
      if (file->size() != e.size) fail("a listed file opens as something else: " + dosPath);
    }
    struct stat st {};
    if (::lstat(host->c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      const std::string back = drives.dosPathOf(*host);
      check(!back.empty(), "a listed entry has a DOS path");
      check(back.size() == 3 || (back.size() > e.name.size() &&
                                 back.compare(back.size() - e.name.size() - 1, std::string::npos, "\\" + e.name) == 0),
            "a listed entry's DOS path ends with its name");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Fixture& f = fixture();
  platform::DosDrives drives(f.drives, 'C', "\\");
  for (const std::string_view part : fuzzing::splitInput(data, size, '\0')) {
    if (part.empty()) continue;
    const auto op = static_cast<uint8_t>(part[0]);
    const std::string arg(part.substr(1));
    switch (op % 6) {
      case 0:
        if (const auto host = drives.hostPath(arg)) checkInside(*host, driveOf(arg, drives));
        break;
      case 1:
        checkFind(drives, arg.empty() ? arg : arg.substr(1), arg.empty() ? 0 : static_cast<uint8_t>(arg[0]));
        break;
      case 2:
        if (drives.setCurrentDirectory(arg)) {
          const std::string current = drives.currentDirectory(0);
          check(!current.empty() && current.front() == '\\', "the current directory is a DOS path");
          const auto here = drives.hostPath(".");
          check(here.has_value(), "the current directory resolves");
          checkInside(*here, drives.currentDrive());
          check(fs::is_directory(*here), "the current directory is a folder");
        }
        break;
      case 3: {
        const char letter = arg.empty() ? 0 : arg[0];
        const bool mapped = f.drives.count(upper(letter)) != 0;
        check(drives.setCurrentDrive(letter) == mapped, "exactly the mapped drives can be chosen");
        break;
      }
      case 4:
        if (auto file = drives.openRead(arg)) {
          // NUL is a device, no file; everything else is a file inside the drive.
          const auto host = drives.hostPath(arg);
          if (namesDevice(arg)) {
            check(file->size() == 0, "a device opens as the null device");
          } else if (host && fs::is_regular_file(*host)) {
            checkInside(*host, driveOf(arg, drives));
            check(file->size() == static_cast<int32_t>(fs::file_size(*host)), "the opened file is the resolved one");
          } else {
            fail("a file opened that does not resolve to a file: " + arg);
          }
        }
        break;
      case 5: {
        std::string host = f.root + "/" + arg;
        const std::string dos = drives.dosPathOf(host);
        if (dos.empty()) break;
        const auto there = drives.hostPath(dos);
        if (!there) fail("the DOS path of a host path does not resolve: " + dos);
        check(canonical(*there) == canonical(host), "the DOS path of a host path leads back to it");
        break;
      }
    }
  }
  return 0;
}
