#pragma once
// Small questions to DOS about drives, directories and files. A drive that
// cannot be read gives the empty answer (nothing found), never a DOS prompt.
// A file specification longer than 64 characters, or an empty one, finds
// nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/machine.h"

namespace screenkit {

// INT 21h 19h: 65 for A, 66 for B and so on.
int16_t currentDriveLetter(platform::Machine& machine);
// -1 when the drive named by the first character can be made the current
// drive (the current drive is put back afterwards), 0 otherwise and for "".
int16_t driveIsValid(platform::Machine& machine, std::string_view drive);
// The current directory of the drive named by the first character (the
// current drive for ""), with a backslash in front: "\" for the root,
// "\ART\PLOTS" below it; "" on failure.
std::string currentDirectory(platform::Machine& machine, std::string_view drive);
// Matches of the file specification with attributes 27h (all files, no folders).
int16_t countFiles(platform::Machine& machine, std::string_view fileSpec);
// Folders matching the file specification (attributes 13h), without those whose
// name begins with a point.
int16_t countSubdirectories(platform::Machine& machine, std::string_view fileSpec);
// Item 0 of the list holds the file specification; the folders that
// countSubdirectories counts go into items 1, 2 and so on, in the order DOS
// finds them: each name from the item's first character, the rest of the
// item blanks (an item keeps its length). Entries beyond the list's last
// item are left out.
void readDirectoryNames(platform::Machine& machine, std::vector<std::string>& list);
// The same for the files that countFiles counts.
void readFileNames(platform::Machine& machine, std::vector<std::string>& list);

}  // namespace screenkit
