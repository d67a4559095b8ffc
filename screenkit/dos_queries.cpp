/*
 * Turns the machine's drive services into 16-bit answers: counts, a -1 or 0 truth value, and names
 * laid into fixed-width list items. Counting and reading go through the same search helpers, so a
 * list sized from a count has an item for each name as long as the directory does not change in
 * between. Each call searches afresh and keeps nothing.
 */
#include "screenkit/dos_queries.h"

#include <algorithm>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_path.h"

namespace screenkit {
namespace {

constexpr uint8_t kFileAttributes = 0x27;       // read-only, hidden, system, archive
constexpr uint8_t kDirectoryAttributes = 0x13;  // read-only, hidden, directory
constexpr size_t kMaxFileSpec = 64;

std::vector<platform::DirectoryEntry> search(platform::Machine& machine, std::string_view fileSpec,
                                             uint8_t attributes) {
  if (fileSpec.empty() || fileSpec.size() > kMaxFileSpec) return {};
  return machine.drives().find(fileSpec, attributes);
}

// A DOS search mask adds kinds of entries to the ordinary files and does not shut those out, so
// the directory bit is tested again on each match.
std::vector<std::string> subdirectoryNames(platform::Machine& machine, std::string_view fileSpec) {
  std::vector<std::string> names;
  for (const auto& entry : search(machine, fileSpec, kDirectoryAttributes))
    if ((entry.attributes & platform::attr::kDirectory) && !entry.name.starts_with('.')) names.push_back(entry.name);
  return names;
}

std::vector<std::string> fileNames(platform::Machine& machine, std::string_view fileSpec) {
  std::vector<std::string> names;
  for (const auto& entry : search(machine, fileSpec, kFileAttributes)) names.push_back(entry.name);
  return names;
}

// Held at 32767, because a bare cast of a larger size, say 40000, would come out as -25536.
int16_t count(const std::vector<std::string>& names) {
  return static_cast<int16_t>(std::min<size_t>(names.size(), INT16_MAX));
}

// Each name over the start of its item, the rest of the item blanks.
void fillItems(std::vector<std::string>& list, const std::vector<std::string>& names) {
  // Name i goes to item i + 1, so the specification in item 0 stays; a list of 3 takes two names.
  // Items beyond the last name keep what they held.
  for (size_t i = 0; i < names.size() && i + 1 < list.size(); ++i) {
    std::string& item = list[i + 1];
    std::fill(item.begin(), item.end(), ' ');
    std::copy_n(names[i].begin(), std::min(names[i].size(), item.size()), item.begin());
  }
}

char driveLetterOf(platform::Machine& machine, std::string_view drive) {
  if (drive.empty()) return machine.drives().currentDrive();
  return platform::upperCaseLetter(drive.front());
}

}  // namespace

int16_t currentDriveLetter(platform::Machine& machine) {
  return static_cast<int16_t>(static_cast<unsigned char>(machine.drives().currentDrive()));
}

int16_t driveIsValid(platform::Machine& machine, std::string_view drive) {
  if (drive.empty()) return 0;
  auto& drives = machine.drives();
  const char wanted = platform::upperCaseLetter(drive.front());
  const char previous = drives.currentDrive();
  // The drive is tested by switching to it and reading the current drive back. The previous drive
  // is restored whatever the outcome, since the switch changes state the whole machine shares.
  drives.setCurrentDrive(wanted);
  const bool valid = drives.currentDrive() == wanted;
  drives.setCurrentDrive(previous);
  return valid ? -1 : 0;
}

std::string currentDirectory(platform::Machine& machine, std::string_view drive) {
  return machine.drives().currentDirectory(driveLetterOf(machine, drive));
}

int16_t countFiles(platform::Machine& machine, std::string_view fileSpec) {
  return count(fileNames(machine, fileSpec));
}

int16_t countSubdirectories(platform::Machine& machine, std::string_view fileSpec) {
  return count(subdirectoryNames(machine, fileSpec));
}

void readDirectoryNames(platform::Machine& machine, std::vector<std::string>& list) {
  if (list.empty()) return;
  fillItems(list, subdirectoryNames(machine, list.front()));
}

void readFileNames(platform::Machine& machine, std::vector<std::string>& list) {
  if (list.empty()) return;
  fillItems(list, fileNames(machine, list.front()));
}

}  // namespace screenkit
