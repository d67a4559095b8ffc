/*
 * Cuts and joins DOS paths as plain text. folderPart finds the one cut that namePart and
 * folderPath build on, so folder part and name put together give the path back.
 */
#include "platform/dos/dos_path.h"

namespace platform {

char upperCaseLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperCaseLetter(c);
  return out;
}

bool hasDrive(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

std::string_view folderPart(std::string_view path) {
  const size_t slash = path.rfind('\\');
  if (slash != std::string_view::npos) return path.substr(0, slash + 1);
  return hasDrive(path) ? path.substr(0, 2) : std::string_view();
}

std::string_view namePart(std::string_view path) { return path.substr(folderPart(path).size()); }

bool isRoot(std::string_view folder) {
  return folder == "\\" || (folder.size() == 3 && hasDrive(folder) && folder[2] == '\\');
}

std::string folderPath(std::string_view path) {
  std::string_view folder = folderPart(path);
  if (folder.empty()) return ".";
  // "C:\ART\" loses its backslash, but "C:\" must keep it: "C:" alone would mean the drive's
  // current folder.
  if (folder.back() == '\\' && !isRoot(folder) && !folder.ends_with("\\\\")) folder.remove_suffix(1);
  return std::string(folder);
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // No backslash goes after a colon, because "C:\X.TIF" lies in the root while "C:X.TIF" is
  // relative to the drive's current folder.
  if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
  path += name;
  return path;
}

}  // namespace platform
