/*
 * Picks the host folders for a program's own files from environment values the caller supplies,
 * and judges whether the program's own folder will do instead. The two functions don't call each
 * other: the answer of keepsFilesBeside fits the besideProgram argument of ownFolders, where
 * KORVO_HOME still comes first.
 */
#include "platform/host/own_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>

namespace platform {
namespace {

std::optional<std::string> absoluteValue(const EnvironmentLookup& environment, const std::string& name) {
  auto value = environment(name);
  // The empty test comes before front(), which is undefined on an empty string.
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return value;
}

std::optional<std::string> homeFolder(const EnvironmentLookup& environment) {
  if (auto home = absoluteValue(environment, "HOME")) return home;
  // The user database steps in when HOME is unset, empty or relative.
  if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && user->pw_dir[0] == '/')
    return std::string(user->pw_dir);
  return std::nullopt;
}

}  // namespace

std::optional<OwnFolders> ownFolders(const EnvironmentLookup& environment, bool besideProgram) {
  if (auto home = environment("KORVO_HOME"); home && !home->empty()) return OwnFolders{*home, *home};
  if (besideProgram) return std::nullopt;
  const auto home = homeFolder(environment);
  auto base = [&](const std::string& variable, const char* fallback) -> std::optional<std::string> {
    if (auto value = absoluteValue(environment, variable)) return *value;
    if (home) return *home + fallback;
    return std::nullopt;
  };
  const auto state = base("XDG_STATE_HOME", "/.local/state");
  const auto config = base("XDG_CONFIG_HOME", "/.config");
  // Without a home folder, both XDG variables must be absolute, as one alone gives only half the
  // pair.
  if (!state || !config) return std::nullopt;
  return OwnFolders{*state + "/korvo", *config + "/korvo"};
}

bool keepsFilesBeside(const std::string& programDosPath, const std::string& programHostPath) {
  if (programDosPath.empty() || programHostPath.empty()) return false;
  std::error_code error;
  // Links are resolved first, so a link to /usr/bin/korvo counts as lying in /usr/bin.
  const auto folder = std::filesystem::weakly_canonical(programHostPath, error).parent_path();
  if (error || folder.empty()) return false;
  const std::string path = folder.string();
  if (path == "/usr" || path.starts_with("/usr/") || folder.filename() == "bin") return false;
  return ::access(path.c_str(), W_OK) == 0;
}

}  // namespace platform
