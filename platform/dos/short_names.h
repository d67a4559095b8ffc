#pragma once
// DOS names: valid 8.3 names and patterns, the names of devices, and the
// short aliases under which host names that DOS cannot have are listed
// and opened.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A host name with the DOS name it is listed and opened under.
struct ShortName {
  std::string hostName;
  std::string dosName;
};

// The DOS name of a host entry, made from its own name alone, so that other
// entries coming and going never change what a DOS name stands for. A
// valid 8.3 name is upper-cased. Every other name (and a name DOS would
// take for a device, such as nul or con.txt) gets an alias: blanks, points
// and characters not allowed in DOS names removed (points but the last,
// which starts the extension; leading points go too), upper case, the first
// 3 characters of the name part, "~" and 4 base-36 digits of a hash of the
// whole host name, then the first 3 characters of the extension ("poster
// print.tif" is POS~W77M.TIF).
std::string shortNameOf(std::string_view hostName);

// The entries of one host folder that DOS can reach, with their DOS names,
// in byte order of the host names. Entries whose DOS names are the same
// (names that differ only by case, a real name equal to an alias, two
// aliases whose hashes meet) are left out, all of them: a clash is refused,
// never guessed. Only names that sameFile says are one file (a link beside
// its target) share a DOS name; the first in byte order stands for them.
// "." and ".." are not entries here.
std::vector<ShortName> reachableShortNames(
    std::vector<std::string> hostNames,
    const std::function<bool(const std::string&, const std::string&)>& sameFile = {});

// Whether a name is a valid DOS 8.3 name as it stands (case aside): 1 to 8
// characters, optionally a point and 1 to 3 more; letters, digits and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~. Bytes above 127 are refused: host names are
// UTF-8 and would not mean the same characters in code page 437.
bool isShortName(std::string_view name);
// The same with * and ? allowed (a search pattern); "NAME." is allowed too.
bool isShortPattern(std::string_view pattern);

// Whether a DOS name matches a search pattern with * and ? (DOS rules:
// "*.*" matches every name, "*" matches names without extension).
bool matchesPattern(std::string_view name, std::string_view pattern);

// The device a file name stands for, its extension aside ("NUL",
// "con.txt"): DOS reserves them in every folder.
enum class DeviceName { kNone, kNul, kOther };
DeviceName deviceOfName(std::string_view name);

}  // namespace platform
