/*
 * Lets the colour table loader work on the files of the machine's drives. An adapter answers its
 * questions about existence, size and content, and keeps the reason for a failed read, because the
 * read itself returns only a byte count. The adapter lives for a single load, so the reason is
 * copied out before it goes.
 */
#include "converter/driver/color_table_file.h"

#include <memory>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_services.h"
#include "platform/pc/machine.h"

namespace driver {
namespace {

class MachineColorTableFiles final : public halftone::ColorTableFiles {
 public:
  explicit MachineColorTableFiles(platform::Machine& machine) : machine_(machine) {}

  // What the host said when the table could not be read; "" while it could.
  const std::string& failure() const { return failure_; }

  bool exists(std::string_view name) override { return platform::fileExists(machine_, name) != 0; }
  int32_t firstSize(std::string_view name) override { return platform::firstFileSize(machine_, name); }
  size_t read(std::string_view name, std::span<uint8_t> destination) override {
    const std::unique_ptr<platform::File> file = machine_.drives().openRead(name);
    if (!file) {
      failure_ = "it cannot be opened";
      return 0;
    }
    size_t done = 0;
    // One read may deliver less than asked, so it repeats until the destination is full, the file
    // ends (0) or an error comes (negative).
    while (done < destination.size()) {
      const int32_t got = file->read(destination.data() + done, static_cast<int32_t>(destination.size() - done));
      if (got < 0) failure_ = file->failure();
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    file->close();
    return done;
  }

 private:
  platform::Machine& machine_;
  std::string failure_;
};

}  // namespace

halftone::ColorTableChoice loadColorTable(platform::Machine& machine, std::string_view name, std::string* readFailure) {
  MachineColorTableFiles files(machine);
  // No separator is inserted, so the folder's text must end with its own.
  const std::string userDefault = machine.configFolder.empty()
                                      ? std::string()
                                      : machine.configFolder + std::string(halftone::kDefaultColorTableName);
  auto choice = halftone::loadColorTable(files, name, userDefault);
  // Also assigned after a clean load, which empties any older text in the caller's string.
  if (readFailure) *readFailure = files.failure();
  return choice;
}

}  // namespace driver
