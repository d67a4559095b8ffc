// The job's output file on the machine's DOS drives.
#include "converter/printer/output_channel.h"
#include "platform/dos/dos_drives.h"

namespace printer {

std::unique_ptr<FileSink> createOutputFile(platform::DosDrives& drives, std::string_view dosPath) {
  std::unique_ptr<platform::File> file = drives.create(dosPath);
  if (!file) return nullptr;
  return std::make_unique<FileSink>(std::move(file));
}

}  // namespace printer
