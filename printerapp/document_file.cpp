/*
 * Serves a host file through the converter's file interface with plain POSIX calls on one
 * descriptor. Failures come back as 0 or false, so a read that gives 0 may be the end or an error.
 */
#include "printerapp/document_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace printerapp {

std::unique_ptr<DocumentFile> DocumentFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd < 0 ? nullptr : std::make_unique<DocumentFile>(fd);
}

int32_t DocumentFile::read(void* destination, int32_t n) {
  if (fd_ < 0 || n <= 0) return 0;
  for (;;) {
    const ssize_t got = ::read(fd_, destination, static_cast<size_t>(n));
    // A signal can interrupt the call before any byte arrives, so it is repeated.
    if (got < 0 && errno == EINTR) continue;
    return got < 0 ? 0 : static_cast<int32_t>(got);
  }
}

bool DocumentFile::seek(int32_t offset) { return fd_ >= 0 && offset >= 0 && ::lseek(fd_, offset, SEEK_SET) == offset; }

int32_t DocumentFile::size() {
  if (fd_ < 0) return 0;
  const off_t here = ::lseek(fd_, 0, SEEK_CUR);
  // The length is found by seeking to the end, then the reading position is put back.
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (here >= 0) ::lseek(fd_, here, SEEK_SET);
  return end < 0 ? 0 : end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(end);
}

bool DocumentFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return true;
}

}  // namespace printerapp
