#pragma once
// DOS drives, directories and files on the host file system.
//
// Drive letters map to host folders ("C=/,D=/media/usb"; C: is / by default).
// Names match without regard to case. A host name that is not a valid 8.3
// name is shown under a short alias (POS~W77M.TIF), made from that name
// alone; the alias opens the host file, and the host name itself is no DOS
// name at all. Two host entries under one DOS name are out of reach. A DOS path never leads above the folder of
// its drive: ".." at a drive's root stays there, and a symbolic link is
// followed only when its target lies inside the drive's folder (a link that
// leads out, or nowhere, does not exist for DOS). What cannot be read answers
// "not found", never an error on the screen.
//
// Device names are reserved in every folder, with any extension, as in DOS:
// NUL opens a null device (reads find the end, writes vanish); CON, AUX,
// PRN, LPTn and COMn are not files here and cannot be opened.
//
// Path rules, as DOS applies them: components are separated by backslashes
// and none may be empty; trailing blanks of a component are dropped ("X.TIF "
// is X.TIF) and so is a point without extension ("X." is X); a component must
// then be a valid 8.3 name, "." or "..". A forward slash anywhere makes the
// path invalid (it would be a host separator).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_file.h"
#include "platform/dos/host_file.h"
#include "platform/dos/short_names.h"

namespace platform {

// What an output name stands for on the host.
struct OutputPlace {
  enum class Kind {
    kUnusable,  // a folder, a missing folder, a file that may not be written, a link that leads out
    kNul,       // the DOS null device
    kFile,      // a regular file, or a new name: written beside it and put in place at the end
    kDirect,    // a device or a named pipe: written as it is, never removed
  } kind = Kind::kUnusable;
  std::string hostPath;  // the file (links followed), the device or pipe
  std::string problem;   // kUnusable: why, in a few words ("it is a folder")
};

class DosDrives {
 public:
  // Drive map from KORVO_DRIVES ("C=/,D=/media/usb": letter, "=", folder,
  // entries separated by commas; malformed entries are skipped; none left
  // gives C=/). The current drive is the one whose folder holds the host
  // working directory (the longest such folder; the lowest letter among
  // equal ones), its current directory the rest of that path. A working
  // directory outside every drive gives the root of C: (of the lowest mapped
  // letter when C: is not mapped).
  static DosDrives fromEnvironment();
  // A map of drive letters (upper case) to host folders; the current drive and
  // its current directory ("\\" or "\\ART\\PLOTS") as given.
  // A current drive that is not mapped becomes the lowest mapped one, a
  // directory that cannot be found the root; an empty map becomes C=/.
  DosDrives(std::map<char, std::string> drives, char currentDrive, std::string currentDirectory);

  char currentDrive() const { return currentDrive_; }
  // INT 21h 0Eh: false (and nothing changed) when the drive is not mapped.
  bool setCurrentDrive(char letter);
  bool driveIsValid(char letter) const;
  // INT 21h 47h with the leading backslash: "\\" for the root; "" on failure.
  std::string currentDirectory(char letter) const;
  bool setCurrentDirectory(std::string_view dosPath);

  // Host path of a DOS path ("C:\\ART\\X.TIF", "X.TIF", "..\\Y"). For an
  // existing file or folder, its host name; when the last part does not exist,
  // that part as spelled (for creating). nullopt when the path leaves the
  // drive's folder, names an unmapped drive or a missing folder on the way.
  std::optional<std::string> hostPath(std::string_view dosPath) const;
  // The DOS path (drive, backslashes, 8.3 names) of a host path, "" when it
  // lies outside every drive.
  std::string dosPathOf(std::string_view hostPath) const;

  // Directory search with a DOS attribute mask: files always match; hidden,
  // system and directory entries only when the mask has their bit. The
  // fileSpec may hold a drive and a path; its last part may hold * and ?
  // (matchesPattern). A folder below a drive's root lists "." and ".." first,
  // as DOS does; the rest comes in order of the DOS names. Attributes: host
  // dot-files are hidden, files this process may not write are read-only,
  // files carry the archive bit. Only files and folders are listed (no
  // devices, pipes or sockets), and nothing at all when the folder cannot be
  // read or the pattern is not a valid 8.3 pattern. A mask of exactly kVolume
  // finds nothing: the drives have no volume labels.
  std::vector<DirectoryEntry> find(std::string_view fileSpec, uint8_t attributeMask) const;

  // An existing regular file, for reading; nullptr when there is none or it
  // cannot be opened.
  std::unique_ptr<File> openRead(std::string_view dosPath) const;
  // Created if missing, emptied if it exists. nullptr when the folder is
  // missing, the name is no valid DOS name or it names a folder.
  std::unique_ptr<File> create(std::string_view dosPath) const;
  // Created if missing, written at its end.
  std::unique_ptr<File> openAppend(std::string_view dosPath) const;
  // Deletes a file (never a folder).
  bool remove(std::string_view dosPath) const;

  // A new temporary file under the DOS name (a stale file, link or pipe of
  // that name is removed first, never what a link leads to); nullptr when
  // it cannot be made.
  std::unique_ptr<TemporaryFile> createTemporary(std::string_view dosPath) const;
  // Where the output of a job named dosPath goes, and a new hidden file
  // beside a kFile place that commitTo(place.hostPath) puts in its place.
  OutputPlace outputPlace(std::string_view dosPath) const;
  // When it cannot be made, *why says the host's reason.
  std::unique_ptr<TemporaryFile> createBeside(const OutputPlace& place, std::string* why = nullptr) const;
  // Why a DOS path names no file that may be written, in a few words: no
  // DOS name (8.3), no such drive or folder, a device, a folder, a file
  // that may not be written, one out of reach; "" when none of these.
  std::string unwritableBecause(std::string_view dosPath) const;
  // The host file a DOS path names, nullopt when there is none.
  std::optional<FileIdentity> identity(std::string_view dosPath) const;
  // The lock of a folder (a DOS path of a folder, "." for the current
  // one); nullptr when there is no such folder.
  std::unique_ptr<FolderLock> folderLock(std::string_view dosFolder) const;
  // Renames or moves a file or folder within one drive; false when the new
  // name exists already (a change of case only is no change).
  bool rename(std::string_view fromDosPath, std::string_view toDosPath) const;

  const std::map<char, std::string>& drives() const { return drives_; }

  // A hidden drive: a host folder that the program reaches by paths on a
  // drive character outside A to Z ("[:\Korvo.log"), for its own files
  // when they lie outside every drive. It is not listed, never becomes the
  // current drive and is no drive to driveIsValid; the folder (and the
  // folders above it, private to the user) is made when a file is first
  // written there.
  void addHiddenDrive(char character, std::string hostFolder);
  // Where the temporary files made from now on are kept for removal by a
  // signal (none: they are not).
  void setHalfFileRegistry(HalfFileRegistry* registry) { halfFiles_ = registry; }
  // How a DOS path is named to the user: the host path for one on a hidden
  // drive, the DOS path as given otherwise.
  std::string shownName(std::string_view dosPath) const;

 private:
  struct Resolved {
    char drive = 0;
    std::vector<std::string> components;  // host names below the drive's folder
    std::string hostPath;
    bool exists = false;  // false: the last component is a new name
  };
  // The host side of a DOS path, checked to stay inside its drive's folder;
  // with allowNew the last component may be missing (it is then kept as
  // spelled).
  std::optional<Resolved> resolve(std::string_view dosPath, bool allowNew) const;
  std::unique_ptr<File> openForWriting(std::string_view dosPath, int flags) const;
  // outputPlace without the reason of an unusable one.
  OutputPlace placeOf(std::string_view dosPath) const;

  // The host folder of a drive letter or of a hidden drive, nullptr when none.
  const std::string* folderOf(char drive) const;
  // Before a file is written on a hidden drive: its folder, made when missing.
  void makeHiddenFolder(std::string_view dosPath) const;

  std::map<char, std::string> drives_;
  std::map<char, std::string> hiddenDrives_;
  HalfFileRegistry* halfFiles_ = nullptr;
  char currentDrive_;
  // Per drive, the current directory as host names below the drive's folder,
  // so that it stays the same folder when aliases around it change.
  std::map<char, std::vector<std::string>> currentDirectories_;
};

// The host name of the entry of a host folder whose DOS name is dosName (any
// case), nullopt when there is none, more than one, or the folder cannot be
// read. No drive
// checks: for folders that the host names itself (PATH, the program's folder).
std::optional<std::string> hostNameIn(const std::string& hostFolder, std::string_view dosName);

// The host path of the running binary (from /proc/self/exe), "" if unknown.
std::string runningProgramHostPath();

}  // namespace platform
