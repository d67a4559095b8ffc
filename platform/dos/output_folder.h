#pragma once
// A folder that a program writes new files into on behalf of others (the
// printer application's folder device): reached from a base folder that
// the user chose without following any link below it, and written only
// with files it makes itself, new, never through a link, never over an
// earlier file, readable by the user alone.
#include <memory>
#include <string>

namespace platform {

class OutputFolder {
 public:
  // The folder `below` (a relative path of plain names, "" for the base
  // itself) under `base`; nullptr (and errno set) when a part of it is
  // missing, not a folder, or a link.
  static std::unique_ptr<OutputFolder> open(const std::string& base, const std::string& below);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Makes a new file "<stem>.<extension>", or "<stem>-2.<extension>" and
  // so on when that name is taken (by a file, a link or anything else),
  // mode 0600. The descriptor (and `made` set to its name), or -1 with
  // errno set.
  int createFile(const std::string& stem, const std::string& extension, std::string& made);

 private:
  explicit OutputFolder(int fd) : fd_(fd) {}
  int fd_;
};

// Whether a host path names a character device (a printer port), links
// followed.
bool isCharacterDevice(const std::string& hostPath);
// 0 when a host path names a character device that this program may
// write and that is not a terminal; else why not (an errno value, ENODEV
// for something other than such a device).
int characterDeviceProblem(const std::string& hostPath);
// Opens a character device for writing (never a terminal of the program's
// own); the descriptor, or -1 with errno set when it cannot be opened or
// is something else.
int openCharacterDevice(const std::string& hostPath);
// Writes all `n` bytes to a descriptor; false when they could not all be
// written.
bool writeAll(int fd, const void* data, size_t n);
void closeDescriptor(int fd);

}  // namespace platform
