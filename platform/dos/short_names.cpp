#include "platform/dos/short_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>

#include "platform/dos/dos_path.h"

namespace platform {
namespace {

// An alias: at most 3 characters of the name, "~" and 4 base-36 digits of
// a hash of the host name (1679616 values per prefix and extension, so that
// a folder of a thousand DSC_nnnn.tiff photographs is unlikely to hold even
// one clash).
constexpr size_t kAliasPrefix = 3, kAliasHashDigits = 4;

bool isNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool isShortNameOrPattern(std::string_view name, bool wildcards) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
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
      form[at + i] = upperCaseLetter(part[i]);
    }
  };
  const size_t dot = name.find('.');
  put(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) put(name.substr(dot + 1), 8, 3);
  return form;
}

}  // namespace

// The device a file name stands for, its extension aside ("NUL", "con.txt").
DeviceName deviceOfName(std::string_view name) {
  const std::string base = upperCase(name.substr(0, name.find('.')));
  if (base == "NUL") return DeviceName::kNul;
  if (base == "CON" || base == "AUX" || base == "PRN") return DeviceName::kOther;
  if (base.size() == 4 && (base.starts_with("LPT") || base.starts_with("COM")) && base[3] >= '1' && base[3] <= '9')
    return DeviceName::kOther;
  return DeviceName::kNone;
}

bool isShortName(std::string_view name) { return isShortNameOrPattern(name, false); }

bool isShortPattern(std::string_view pattern) { return isShortNameOrPattern(pattern, true); }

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
  std::string_view rest = hostName;
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  const size_t lastDot = rest.rfind('.');
  std::string base, ext;
  for (char c : rest.substr(0, lastDot))
    if (isNameCharacter(c) && base.size() < kAliasPrefix) base += upperCaseLetter(c);
  if (lastDot != std::string_view::npos)
    for (char c : rest.substr(lastDot + 1))
      if (isNameCharacter(c) && ext.size() < 3) ext += upperCaseLetter(c);
  // FNV-1a over the host name's bytes, written as base-36 digits.
  uint32_t hash = 2166136261u;
  for (char c : hostName) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  std::string tail(kAliasHashDigits, '0');
  for (size_t i = kAliasHashDigits; i-- > 0; hash /= 36) tail[i] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[hash % 36];
  std::string alias = base + "~" + tail;
  if (!ext.empty()) alias += '.' + ext;
  return alias;
}

std::vector<ShortName> reachableShortNames(
    std::vector<std::string> hostNames, const std::function<bool(const std::string&, const std::string&)>& sameFile) {
  std::sort(hostNames.begin(), hostNames.end());
  hostNames.erase(std::unique(hostNames.begin(), hostNames.end()), hostNames.end());
  std::vector<ShortName> named;
  std::map<std::string, size_t> first;  // DOS name: index in named of its first entry
  std::set<std::string> clashes;
  for (const auto& name : hostNames) {
    if (name == "." || name == "..") continue;
    ShortName entry{name, shortNameOf(name)};
    const auto [at, isNew] = first.emplace(entry.dosName, named.size());
    if (isNew) {
      named.push_back(std::move(entry));
    } else if (!sameFile || !sameFile(named[at->second].hostName, name)) {
      clashes.insert(entry.dosName);
    }
  }
  std::erase_if(named, [&clashes](const ShortName& n) { return clashes.count(n.dosName) != 0; });
  return named;
}

}  // namespace platform
