#pragma once
// Files on the host under the DOS drives: the POSIX file behind a DOS file,
// the null device, the temporary files a run makes, which host file a name
// is, and folder locks.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_file.h"

namespace platform {

// Opens a host file: without blocking (a pipe without a partner would wait
// forever), then checked: reading takes regular files only, writing also
// devices and pipes. nullptr when it cannot be opened or is of no such kind.
std::unique_ptr<File> openHostFile(const std::string& hostPath, int flags, bool writing);
// A host file open on `fd`, taken over (closed with the File); `sync`
// makes closing it wait until the data have reached the disk.
std::unique_ptr<File> adoptHostFile(int fd, bool sync);
// What a program gets for the NUL device: reads find the end at once,
// writes vanish.
std::unique_ptr<File> nullDevice();
// A new host file that nothing else can have made or redirected (O_EXCL
// never opens what is there, links included); the descriptor or -1.
int createNewHostFile(const std::string& hostPath);
// A file size as DOS holds it: larger files show 2 GiB - 1.
int32_t clampedFileSize(off_t size);
// The bytes of a regular host file, at most `limit` and one more (so that
// a caller sees a file that is too long); a link is not followed.
// std::nullopt when it cannot be opened or read.
std::optional<std::vector<uint8_t>> readHostFile(const std::string& hostPath, size_t limit);
// Makes a folder and the missing folders above it, each readable and
// writable by the user alone (as the XDG base folders are to be made).
void makePrivateFolders(const std::string& folder);
// Removes a host file (a link itself, never its target); false when it
// was not removed.
bool removeHostFile(const std::string& hostPath);
// Whether a host folder is there (a link to one counts).
bool isHostFolder(const std::string& hostPath);
// The names in a host folder but "." and "..", in no order; none when it
// cannot be read.
std::vector<std::string> folderEntries(const std::string& hostFolder);
// The names of the regular files (not links) in a host folder, in no order;
// none when it cannot be read.
std::vector<std::string> regularFilesIn(const std::string& hostFolder);
// n random letters and digits, for names nobody can guess.
std::string randomLetters(size_t n);

// Where the files of this run that a signal ending the program must remove
// are kept: the host's signal handling (signal_cleanup.h); none in tests.
class HalfFileRegistry {
 public:
  virtual ~HalfFileRegistry() = default;
  // A slot for forget; -1 when the file cannot be kept.
  virtual int remember(const std::string& hostPath) = 0;
  virtual void forget(int slot) = 0;
};

// A file that this run makes and that must not outlive it unless it is put
// in place: made new (never through a link, never over what is there),
// removed when destroyed unless it took its place, and removed by a signal
// that ends the program (through the registry, when there is one).
// Removing it only ever removes the very file this run made.
class TemporaryFile final : public File {
 public:
  TemporaryFile(int fd, std::string hostPath, HalfFileRegistry* registry);
  ~TemporaryFile() override;
  int32_t read(void* destination, int32_t n) override;
  int32_t write(const void* source, int32_t n) override;
  bool seek(int32_t offset) override;
  int32_t size() override;
  bool close() override;
  std::string failure() const override;

  const std::string& hostPath() const { return path_; }
  // Closes it (flushed to the disk) and renames it over the host path (the
  // target of a link is replaced, never the link), with the mode an
  // earlier file there had. False when that fails; it is removed then.
  bool commitTo(const std::string& hostTarget);
  // Removes it now, if it is still the file this run made.
  void discard();

 private:
  std::unique_ptr<File> file_;
  std::string path_;
  uint64_t device_ = 0, inode_ = 0;
  HalfFileRegistry* registry_;
  int slot_ = -1;
  bool gone_ = false;
};

// A new file named `stem` and `letters` random letters and digits (a few
// tries), to be written and put in place of another; nullptr when none can
// be made (errno says why).
std::unique_ptr<TemporaryFile> newFileNamedAfter(const std::string& stem, size_t letters = 8,
                                                 HalfFileRegistry* registry = nullptr);
// Removes the files of that name that a crash or a kill left unfinished.
void removeFilesNamedAfter(const std::string& stem, size_t letters = 8);

// Two names of one host file (8.3 aliases, case, "..", links aside).
struct FileIdentity {
  uint64_t device = 0, inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> hostFileIdentity(const std::string& hostPath);

// An advisory lock on a host folder (flock), held until it is destroyed;
// the kernel releases it when the program dies, however it dies.
class FolderLock {
 public:
  // The lock of a host folder; nullptr when it cannot be opened.
  static std::unique_ptr<FolderLock> of(const std::string& hostFolder);
  explicit FolderLock(int fd) : fd_(fd) {}
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  // Takes the lock without waiting; false while another program holds it.
  // Where the folder cannot be locked at all (a file system without locks)
  // this is true: there is nothing to wait for.
  bool tryTake();

 private:
  int fd_;
  bool held_ = false;
};

}  // namespace platform
