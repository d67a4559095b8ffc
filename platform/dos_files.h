#pragma once
// DOS drives, directories and files on the host file system.
//
// Drive letters map to host folders ("C=/,D=/media/usb"; C: is / by default).
// Names match without regard to case. A host name that is not a valid 8.3
// name is shown under a short alias (POSTER~1.TIF), made the same way every
// time for the same folder; the alias opens the host file. A DOS path never
// leads above the folder of its drive. What cannot be read answers "not
// found", never an error on the screen.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace attr {
constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolume = 0x08;
constexpr uint8_t kDirectory = 0x10, kArchive = 0x20;
}  // namespace attr

// An open file: raw bytes, 32-bit offsets as DOS has them.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes; returns how many were read (0 at the end or on error).
  virtual int32_t read(void* destination, int32_t n) = 0;
  // Writes n bytes; returns how many were written (fewer on a full disk).
  virtual int32_t write(const void* source, int32_t n) = 0;
  // Absolute seek; false when the host refuses it.
  virtual bool seek(int32_t offset) = 0;
  virtual int32_t size() = 0;
  // Flushes and closes; false when data could not be written. Idempotent.
  virtual bool close() = 0;
};

// One match of a directory search (INT 21h functions 4Eh/4Fh).
struct DirectoryEntry {
  std::string name;     // the DOS 8.3 name as listed (upper case, or the alias)
  uint8_t attributes = 0;
  int32_t size = 0;
  std::string hostName; // the name on the host
};

class DosDrives {
 public:
  // Drive map from KORVO_DRIVES (or C=/), current drive and directory from
  // the host working directory.
  static DosDrives fromEnvironment();
  // A map of drive letters (upper case) to host folders; the current drive and
  // its current directory ("\\" or "\\ART\\PLOTS") as given.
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
  // specification may hold a drive and a path; its last part may hold * and ?.
  std::vector<DirectoryEntry> find(std::string_view specification, uint8_t attributeMask) const;

  std::unique_ptr<File> openRead(std::string_view dosPath) const;
  // Created if missing, emptied if it exists.
  std::unique_ptr<File> create(std::string_view dosPath) const;
  // Created if missing, written at its end.
  std::unique_ptr<File> openAppend(std::string_view dosPath) const;
  bool remove(std::string_view dosPath) const;
  bool rename(std::string_view fromDosPath, std::string_view toDosPath) const;

  const std::map<char, std::string>& drives() const { return drives_; }

 private:
  std::map<char, std::string> drives_;
  char currentDrive_;
  std::map<char, std::string> currentDirectories_;
};

// Whether a name is a valid DOS 8.3 name as it stands (case aside).
bool isShortName(std::string_view name);

// Whether a DOS name matches a search pattern with * and ? (DOS rules:
// "*.*" matches every name, "*" matches names without extension).
bool matchesPattern(std::string_view name, std::string_view pattern);

}  // namespace platform
