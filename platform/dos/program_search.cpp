#include "platform/dos/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/short_names.h"

namespace platform {
namespace {

bool isExecutableFile(const std::string& path, bool batch) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), batch ? R_OK : X_OK) == 0;
}

std::string hostJoin(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The host folder of the running program: its DOS path's folder, or the
// host's own answer where the program lies outside every drive.
std::string besideProgram(const Machine& machine) {
  const DosDrives& drives = machine.drives();
  if (!machine.programPath.empty())
    if (auto host = drives.hostPath(folderPath(machine.programPath))) return *host;
  return std::filesystem::path(runningProgramHostPath()).parent_path().string();
}

// The names a program is tried under in one folder, in order.
std::vector<std::string> candidateNames(std::string_view base) {
  if (!isShortName(base)) return {};
  const size_t dot = base.find('.');
  const std::string name(base);
  if (dot == std::string_view::npos) return {name + ".COM", name + ".EXE", name + ".BAT", name};
  const std::string extension = upperCase(base.substr(dot + 1));
  if (extension == "COM" || extension == "EXE" || extension == "BAT") return {name};
  return {};
}

}  // namespace

std::vector<std::string> programFolders(const Machine& machine, std::string_view name, ProgramSearch search) {
  const DosDrives& drives = machine.drives();
  std::vector<std::string> folders;
  if (!folderPart(name).empty()) {
    if (auto host = drives.hostPath(folderPath(name))) folders.push_back(*host);
    return folders;
  }
  const auto here = drives.hostPath(std::string(1, drives.currentDrive()) + ":");
  const std::string beside = besideProgram(machine);
  if (search == ProgramSearch::kBesideProgramFirst && !beside.empty()) folders.push_back(beside);
  if (here) folders.push_back(*here);
  if (search == ProgramSearch::kCurrentDirectoryFirst && !beside.empty()) folders.push_back(beside);
  if (auto path = machine.environment("PATH")) {
    std::string_view entries = *path;
    while (!entries.empty()) {
      const size_t colon = entries.find(':');
      const std::string_view entry = entries.substr(0, colon);
      // Empty and relative entries would depend on the host's working
      // directory, which is not the DOS one: skipped.
      if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
      entries.remove_prefix(colon == std::string_view::npos ? entries.size() : colon + 1);
    }
  }
  return folders;
}

std::optional<ProgramFile> findProgram(const Machine& machine, std::string_view name, ProgramSearch search) {
  const auto candidates = candidateNames(namePart(name));
  // The hand-over: the real program beside the running one comes before a
  // batch, COM or EXE of its name there, which could have been planted.
  std::vector<std::string> realFirst = candidates;
  if (!realFirst.empty() && realFirst.back().find('.') == std::string::npos)
    std::rotate(realFirst.begin(), realFirst.end() - 1, realFirst.end());
  const std::string beside = search == ProgramSearch::kBesideProgramFirst ? besideProgram(machine) : std::string();
  for (const auto& folder : programFolders(machine, name, search)) {
    for (const auto& candidate : folder == beside && folderPart(name).empty() ? realFirst : candidates) {
      const auto host = hostNameIn(folder, candidate);
      if (!host) continue;
      const bool batch = upperCase(candidate).ends_with(".BAT");
      const std::string path = hostJoin(folder, *host);
      if (isExecutableFile(path, batch)) return ProgramFile{path, batch};
    }
  }
  return std::nullopt;
}

}  // namespace platform
