// A stand-in for a failing disk, loaded with LD_PRELOAD by the black-box
// tests: read() and pread() of a file whose name is KORVO_FAIL_READS fail
// with EIO, as a bad sector or a device that went away would, at or past
// its first KORVO_FAIL_READS_AFTER bytes (0 when unset). Every other read
// goes to the C library's.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);
using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);

off_t failingFrom() {
  const char* after = std::getenv("KORVO_FAIL_READS_AFTER");
  return after ? static_cast<off_t>(std::atoll(after)) : 0;
}

bool namesFailingFile(int fd) {
  const char* name = std::getenv("KORVO_FAIL_READS");
  if (name == nullptr || *name == '\0') return false;
  char link[64];
  char target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  const char* base = std::strrchr(target, '/');
  return std::strcmp(base ? base + 1 : target, name) == 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void* buffer, size_t count) {
  static const auto realRead = reinterpret_cast<ReadFunction>(::dlsym(RTLD_NEXT, "read"));
  if (namesFailingFile(fd)) {
    const off_t limit = failingFrom();
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= limit) {
      errno = EIO;
      return -1;
    }
    if (at >= 0 && static_cast<off_t>(count) > limit - at) count = static_cast<size_t>(limit - at);
  }
  return realRead(fd, buffer, count);
}

extern "C" __attribute__((visibility("default"))) ssize_t pread(int fd, void* buffer, size_t count, off_t at) {
  static const auto realPread = reinterpret_cast<PreadFunction>(::dlsym(RTLD_NEXT, "pread"));
  if (namesFailingFile(fd)) {
    const off_t limit = failingFrom();
    if (at >= limit) {
      errno = EIO;
      return -1;
    }
    if (static_cast<off_t>(count) > limit - at) count = static_cast<size_t>(limit - at);
  }
  return realPread(fd, buffer, count, at);
}
