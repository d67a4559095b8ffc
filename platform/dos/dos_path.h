#pragma once
// DOS path text, before anything is looked up: upper case, a path's folder
// and its last name, a name joined to a folder, and what a root is. A path
// is "NAME", "X:NAME", "\ART\NAME" or "X:\ART\NAME"; its folder part ends
// at its last backslash, or after the drive "X:" when it has none.
#include <string>
#include <string_view>

namespace platform {

// A to Z for a to z; nothing else changes (DOS names hold no other letters).
char upperCaseLetter(char c);
std::string upperCase(std::string_view text);

// Whether the path begins with a drive ("X:").
bool hasDrive(std::string_view path);

// The folder part of a path, its last backslash or its drive's colon
// included: "C:\ART\" of "C:\ART\X.TIF", "C:" of "C:X.TIF", "" of "X.TIF".
std::string_view folderPart(std::string_view path);
// The last name: what follows the folder part ("X.TIF" of all three).
std::string_view namePart(std::string_view path);

// Whether a folder path is a root: "\" or "X:\".
bool isRoot(std::string_view folder);

// The folder a path's last name lies in, as a path that names it: "." (the
// current folder) when there is no folder part, "X:" (the drive's current
// folder), a root as it is, else the folder part without its last
// backslash ("C:\ART"). A folder part that ends in two backslashes is kept
// as it is: its empty last name names no folder.
std::string folderPath(std::string_view path);

// A name in a folder: "C:\ART" and "X.TIF" give "C:\ART\X.TIF"; a folder
// that ends in a backslash or a drive's colon takes the name as it is, and
// an empty folder gives the name alone.
std::string joinPath(std::string_view folder, std::string_view name);

}  // namespace platform
