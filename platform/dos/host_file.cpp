/*
 * Puts the File interface on Linux file descriptors and adds the folder, temporary file and lock
 * helpers around it. Descriptors come from openRetrying or from a caller, and a HostFile then owns
 * and closes them. Output that must appear whole goes through a TemporaryFile: it is created under
 * a new name, written, and then either renamed over its target by commitTo or removed by discard.
 * Device and inode numbers, noted at creation, tie the path to the file that was made.
 */
#include "platform/dos/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>

namespace platform {

// File sizes are 32-bit here, so a 3 GiB file shows 2147483647 instead of wrapping to a negative
// number.
int32_t clampedFileSize(off_t size) {
  return size > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(size);
}

namespace {

// Owns its descriptor; fd_ is -1 once it is closed, and each operation checks for that before it
// uses the descriptor.
class HostFile final : public File {
 public:
  HostFile(int fd, bool writing) : fd_(fd), writing_(writing) {}
  ~HostFile() override { close(); }

  int32_t read(void* destination, int32_t n) override {
    if (n <= 0) return 0;
    if (fd_ < 0) {
      failure_ = "the file is closed";
      return -1;
    }
    // The count so far is ignored because ::read moves the position itself; readAt needs it to
    // work out each offset.
    return readFully(destination, n, [&](char* at, size_t bytes, int32_t) { return ::read(fd_, at, bytes); });
  }

  int32_t write(const void* source, int32_t n) override {
    if (n <= 0) return 0;
    if (fd_ < 0) {
      // A write after close also turns the answer of later close calls to false.
      failed_ = true;
      return 0;
    }
    const auto* at = static_cast<const char*>(source);
    int32_t done = 0;
    while (done < n) {
      const ssize_t put = ::write(fd_, at + done, static_cast<size_t>(n - done));
      // A signal arrived before any byte was written, so the same piece is tried again.
      if (put < 0 && errno == EINTR) continue;
      // Zero bytes written counts as a full disk; going on would loop without progress.
      if (put <= 0) {
        failed_ = true;
        failure_ = put < 0 ? std::strerror(errno) : "no room";
        break;
      }
      done += static_cast<int32_t>(put);
    }
    return done;
  }

  bool seek(int32_t offset) override {
    return fd_ >= 0 && offset >= 0 && ::lseek(fd_, offset, SEEK_SET) == static_cast<off_t>(offset);
  }

  // pread: one system call, the position left alone; -1 when it fails, as read.
  int32_t readAt(int32_t offset, void* destination, int32_t n) override {
    if (offset < 0 || n <= 0) return 0;
    if (fd_ < 0) {
      failure_ = "the file is closed";
      return -1;
    }
    return readFully(destination, n, [&](char* at, size_t bytes, int32_t done) {
      // The sum is made in off_t because a high offset plus the bytes done can pass the 32-bit
      // limit.
      return ::pread(fd_, at, bytes, off_t{offset} + done);
    });
  }

  int32_t size() override {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return clampedFileSize(st.st_size);
  }

  std::string failure() const override { return failure_; }

  bool close() override {
    // A repeated close gives the first one's answer again, which lets the destructor and commitTo
    // call it freely.
    if (fd_ < 0) return !failed_;
    // Data that the disk refuses late (a removable drive, a network folder)
    // shows up here, not at the write.
    if (writing_ && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
      // The errors let through above say that this kind of file cannot be synced, as with a pipe,
      // not that data was lost.
      failed_ = true;
      failure_ = std::strerror(errno);
    }
    // Linux releases the descriptor even when close is interrupted.
    if (::close(fd_) != 0 && errno != EINTR) {
      failed_ = true;
      failure_ = std::strerror(errno);
    }
    // The number may soon belong to another open file, so a second close must not reach it.
    fd_ = -1;
    return !failed_;
  }

 private:
  // Reads n bytes by `get(at, bytes, done)` calls until the end of the
  // file: the bytes read, or -1 with the host's reason when a call fails.
  template <typename Get>
  int32_t readFully(void* destination, int32_t n, const Get& get) {
    auto* at = static_cast<char*>(destination);
    int32_t done = 0;
    while (done < n) {
      const ssize_t got = get(at + done, static_cast<size_t>(n - done), done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        failure_ = std::strerror(errno);
        // Bytes already fetched are in the destination, but their count is not reported.
        return -1;
      }
      if (got == 0) break;
      done += static_cast<int32_t>(got);
    }
    return done;
  }

  int fd_;
  bool writing_;
  // Set by a failed write, sync or close and not cleared again; a failed read fills failure_
  // alone, so close can still return true after it.
  bool failed_ = false;
  std::string failure_;
};

// What a program gets for the NUL device: reads find the end at once,
// writes vanish.
class NullDevice final : public File {
 public:
  int32_t read(void*, int32_t) override { return 0; }
  int32_t write(const void*, int32_t n) override { return n > 0 ? n : 0; }
  bool seek(int32_t offset) override { return offset >= 0; }
  int32_t size() override { return 0; }
  bool close() override { return true; }
};

// The mode 0666 matters only when flags create a file, and the umask narrows it. O_CLOEXEC keeps
// the descriptor out of programs started later.
int openRetrying(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::unique_ptr<File> openHostFile(const std::string& path, int flags, bool writing) {
  // Without O_NONBLOCK, opening a pipe that has no partner would hang. Once the kind of file is
  // known the flag is cleared again, so that later reads and writes wait as usual.
  const int fd = openRetrying(path, flags | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Regular files serve both ways, character devices and pipes for writing alone; a folder is
  // refused.
  const bool usable =
      ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || (writing && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))));
  if (!usable || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<HostFile>(fd, writing);
}

// Takes over the descriptor: the returned File closes it. With sync false, close skips the fsync.
std::unique_ptr<File> adoptHostFile(int fd, bool sync) {
  if (fd < 0) return nullptr;
  return std::make_unique<HostFile>(fd, sync);
}

std::unique_ptr<File> nullDevice() { return std::make_unique<NullDevice>(); }

// Returns up to limit + 1 bytes, so a result longer than limit tells the caller that the file is
// too long. With limit 100, a file of 250 bytes gives 101. A link as the last name is not followed
// and gives nullopt.
std::optional<std::vector<uint8_t>> readHostFile(const std::string& hostPath, size_t limit) {
  const auto file = openHostFile(hostPath, O_RDONLY | O_NOFOLLOW, false);
  if (!file) return std::nullopt;
  // Room for the file as it stands, one byte more to tell a longer file;
  // more (up to the limit and one) only if it grows while it is read.
  const size_t most = limit + 1;
  // A 40-byte file gets 41 bytes of room, so its end is found without growing the buffer.
  std::vector<uint8_t> bytes(std::min(most, static_cast<size_t>(std::max(file->size(), 0)) + 1));
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (bytes.size() == most) break;
      bytes.resize(std::min(most, 2 * bytes.size()));
    }
    // File::read takes a 32-bit count, so one request is held to 1 GiB.
    const auto want = static_cast<int32_t>(std::min<size_t>(bytes.size() - got, 1 << 30));
    const int32_t n = file->read(bytes.data() + got, want);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

bool removeHostFile(const std::string& hostPath) { return ::unlink(hostPath.c_str()) == 0; }

bool isHostFolder(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> folderEntries(const std::string& hostFolder) {
  std::vector<std::string> names;
  DIR* folder = ::opendir(hostFolder.c_str());
  // A folder that cannot be opened looks the same as an empty one.
  if (folder == nullptr) return names;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(folder);
  return names;
}

std::vector<std::string> regularFilesIn(const std::string& hostFolder) {
  std::vector<std::string> names = folderEntries(hostFolder);
  std::erase_if(names, [&](const std::string& name) {
    struct stat st {};
    // lstat looks at the entry itself, so a link is dropped even when it leads to a regular file,
    // as is an entry that has vanished since the listing.
    return ::lstat((hostFolder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode);
  });
  return names;
}

// Makes a folder and the missing folders above it, each readable and
// writable by the user alone (as the XDG base folders are to be made).
void makePrivateFolders(const std::string& folder) {
  struct stat st {};
  // An existing folder ends the climb, and its permissions are left as they are.
  if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return;
  const size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0) makePrivateFolders(folder.substr(0, slash));
  ::mkdir(folder.c_str(), 0700);
}

std::string randomLetters(size_t n) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out(n, 'x');
  unsigned char bytes[16] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // When the system gives no full set of random bytes, process number and time stand in. A name
    // may then repeat, which createNewHostFile answers with EEXIST.
    const auto seed = static_cast<uint64_t>(::getpid()) * 2654435761u ^ static_cast<uint64_t>(::time(nullptr));
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i % 8 * 8));
  }
  // The - 1 leaves out the closing zero of the string, which makes 36 characters: byte 200 gives
  // 200 % 36 = 20, the letter "u".
  for (size_t i = 0; i < n; ++i) out[i] = kLetters[bytes[i % sizeof bytes] % (sizeof kLetters - 1)];
  return out;
}

// A new file that nothing else can have made or redirected: O_EXCL never
// opens what is there, links included.
int createNewHostFile(const std::string& hostPath) {
  return openRetrying(hostPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
}

std::unique_ptr<TemporaryFile> newFileNamedAfter(const std::string& stem, size_t letters, HalfFileRegistry* registry) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = stem + randomLetters(letters);
    const int fd = createNewHostFile(path);
    if (fd >= 0) return std::make_unique<TemporaryFile>(fd, path, registry);
    // Only a name already taken is worth another try; a missing folder or a full disk would fail
    // the same way again.
    if (errno != EEXIST) break;
  }
  return nullptr;
}

// Goes by prefix and length alone: with stem "/t/k_" and 6 letters, "k_abc123" is removed and
// "k_abc" stays. The stem must therefore be one that files worth keeping do not share.
void removeFilesNamedAfter(const std::string& stem, size_t letters) {
  const size_t slash = stem.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : stem.substr(0, slash);
  const std::string prefix = stem.substr(slash == std::string::npos ? 0 : slash + 1);
  for (const auto& name : regularFilesIn(folder))
    if (name.size() == prefix.size() + letters && name.starts_with(prefix)) removeHostFile(folder + "/" + name);
}

// Takes over the descriptor. A registry, when given, must outlive this object, because commitTo
// and discard hand the slot back to it.
TemporaryFile::TemporaryFile(int fd, std::string hostPath, HalfFileRegistry* registry)
    : path_(std::move(hostPath)), registry_(registry) {
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  // Opened as writing, so that close syncs the data before commitTo renames the file.
  file_ = std::make_unique<HostFile>(fd, true);
  if (registry_) slot_ = registry_->remember(path_);
}

TemporaryFile::~TemporaryFile() { discard(); }

int32_t TemporaryFile::read(void* destination, int32_t n) { return file_->read(destination, n); }
int32_t TemporaryFile::write(const void* source, int32_t n) { return file_->write(source, n); }
bool TemporaryFile::seek(int32_t offset) { return file_->seek(offset); }
int32_t TemporaryFile::size() { return file_->size(); }
std::string TemporaryFile::failure() const { return file_->failure(); }
bool TemporaryFile::close() { return file_->close(); }

// Puts the finished file in place of hostTarget. Rename swaps the name in one step, so a reader
// finds the old file or the whole new one; it needs both paths on one file system. On failure the
// target stays and the temporary file is discarded, so a second call returns false.
bool TemporaryFile::commitTo(const std::string& hostTarget) {
  if (gone_) return false;
  // The mode of the file it replaces (a new one keeps the usual mode).
  struct stat target {};
  if (::stat(hostTarget.c_str(), &target) == 0 && S_ISREG(target.st_mode))
    ::chmod(path_.c_str(), target.st_mode & 07777);
  struct stat now {};
  const bool ours = ::lstat(path_.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_;
  // The order counts: close reports earlier write errors as well as late ones, and the rename is
  // reached only when it succeeded and the path still names our file.
  if (!file_->close() || !ours || ::rename(path_.c_str(), hostTarget.c_str()) != 0) {
    discard();
    return false;
  }
  gone_ = true;
  if (registry_) registry_->forget(slot_);
  return true;
}

void TemporaryFile::discard() {
  if (gone_) return;
  // Set first, so the destructor's call after a commit or an earlier discard does nothing.
  gone_ = true;
  file_->close();
  struct stat st {};
  // Another file that now has this name is left alone.
  if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) ::unlink(path_.c_str());
  if (registry_) registry_->forget(slot_);
}

// stat follows links, so two paths that reach one file give equal identities.
std::optional<FileIdentity> hostFileIdentity(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

// Locks the folder through a descriptor on the folder itself, which leaves no lock file behind.
// The lock is not taken yet; that is left to tryTake.
std::unique_ptr<FolderLock> FolderLock::of(const std::string& hostFolder) {
  const int fd = openRetrying(hostFolder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return nullptr;
  return std::make_unique<FolderLock>(fd);
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

bool FolderLock::tryTake() {
  if (held_) return true;
  // Does not wait. A lock held elsewhere, or a signal, gives false and can be tried again; other
  // errors, such as a file system without locks, count as taken. flock ties the lock to the open
  // descriptor, so two FolderLocks on one folder compete even within one process.
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR)) held_ = true;
  return held_;
}

}  // namespace platform
