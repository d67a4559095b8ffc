#pragma once
// A DOS file as programs see it: raw bytes at 32-bit offsets, and the
// attributes and entries of a directory search.
#include <cstdint>
#include <string>

namespace platform {

namespace attr {
constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolume = 0x08;
constexpr uint8_t kDirectory = 0x10, kArchive = 0x20;
}  // namespace attr

// An open file: raw bytes, 32-bit offsets as DOS has them.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes; returns how many were read: fewer than n only at
  // the end of the file (0 there), -1 when the read failed (failure() says
  // why). A failed read is never the end of a file.
  virtual int32_t read(void* destination, int32_t n) = 0;
  // Writes n bytes; returns how many were written (fewer on a full disk).
  virtual int32_t write(const void* source, int32_t n) = 0;
  // Absolute seek; false when the host refuses it.
  virtual bool seek(int32_t offset) = 0;
  // A seek to `offset` and a read of up to n bytes, in one call where the
  // host has one (which may leave the position where it was); 0 when the
  // seek is refused, -1 when the read failed, as read.
  virtual int32_t readAt(int32_t offset, void* destination, int32_t n) {
    return seek(offset) ? read(destination, n) : 0;
  }
  virtual int32_t size() = 0;
  // Flushes and closes; false when data could not be written. Idempotent.
  virtual bool close() = 0;
  // What the host said when the last read, write or close failed
  // ("Input/output error"); "" when nothing failed.
  virtual std::string failure() const { return {}; }
};

// One match of a directory search (INT 21h functions 4Eh/4Fh).
struct DirectoryEntry {
  std::string name;  // the DOS 8.3 name as listed (upper case, or the alias)
  uint8_t attributes = 0;
  int32_t size = 0;      // larger files show 2 GiB - 1
  std::string hostName;  // the name on the host
};

}  // namespace platform
