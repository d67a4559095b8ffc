// A stand-in for a failing disk, loaded with LD_PRELOAD by the black-box
// tests: read() of a file whose name is KORVO_FAIL_READS fails with EIO,
// as a bad sector or a device that went away would, once the first
// KORVO_FAIL_READS_AFTER bytes (0 when unset) of the file have been read.
// Every other read goes to the C library's.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);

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
    const char* after = std::getenv("KORVO_FAIL_READS_AFTER");
    const off_t limit = after ? static_cast<off_t>(std::atoll(after)) : 0;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= limit) {
      errno = EIO;
      return -1;
    }
    if (at >= 0 && static_cast<off_t>(count) > limit - at) count = static_cast<size_t>(limit - at);
  }
  return realRead(fd, buffer, count);
}
