/*
 * Reaches an output folder by descriptor, one path part at a time, and creates files relative to
 * the descriptor it ends on, so renaming or replacing a folder on the path later cannot redirect
 * them. Separately it checks and opens character devices, and writeAll serves the descriptors of
 * both. Failures to open or create leave their reason in errno.
 */
#include "platform/dos/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

int openFolderAt(int at, const char* name) {
  int fd;
  do {
    fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::unique_ptr<OutputFolder> OutputFolder::open(const std::string& base, const std::string& below) {
  // The base is the user's own choice and may itself be a link.
  int fd;
  do {
    fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  size_t start = 0;
  // Each round opens one part relative to the folder before it: "a/b" opens "a" under the base,
  // then "b" under "a". Empty parts are skipped, so "a//b" leads to the same folder.
  while (fd >= 0 && start < below.size()) {
    size_t end = below.find('/', start);
    if (end == std::string::npos) end = below.size();
    const std::string part = below.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (part == "." || part == "..") {
      ::close(fd);
      errno = EINVAL;
      return nullptr;
    }
    const int next = openFolderAt(fd, part.c_str());
    // Closing the parent may change errno, so the reason openat failed is kept across it.
    const int error = errno;
    ::close(fd);
    errno = error;
    fd = next;
  }
  if (fd < 0) return nullptr;
  return std::unique_ptr<OutputFolder>(new OutputFolder(fd));
}

OutputFolder::~OutputFolder() { ::close(fd_); }

int OutputFolder::createFile(const std::string& stem, const std::string& extension, std::string& made) {
  for (int number = 1; number <= 100000; ++number) {
    std::string name = stem + (number > 1 ? "-" + std::to_string(number) : "") + "." + extension;
    int fd;
    do {
      fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      made = std::move(name);
      return fd;
    }
    // Only a taken name is worth another number; other errors, such as a full disk, end the search
    // at once.
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

bool isCharacterDevice(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

int characterDeviceProblem(const std::string& hostPath) {
  if (!isCharacterDevice(hostPath)) return ENODEV;
  int fd;
  do {
    fd = ::open(hostPath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == EBUSY ? 0 : errno;  // in use now, by a job
  const bool terminal = ::isatty(fd);
  ::close(fd);
  return terminal ? ENODEV : 0;
}

int openCharacterDevice(const std::string& hostPath) {
  int fd;
  do {
    fd = ::open(hostPath.c_str(), O_WRONLY | O_EXCL | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  // Checked on the open descriptor rather than the path, so the thing examined is the very one
  // that will be written to.
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || ::isatty(fd)) {
    ::close(fd);
    errno = ENODEV;
    return -1;
  }
  return fd;
}

bool writeAll(int fd, const void* data, size_t n) {
  const auto* at = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t put = ::write(fd, at, n);
    if (put < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (put <= 0) return false;
    // A write may take only a part: after 3 of 10 bytes, the next round offers the remaining 7.
    at += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

void closeDescriptor(int fd) {
  // A negative value is ignored, so the result of a failed open can be passed here.
  if (fd >= 0) ::close(fd);
}

}  // namespace platform
