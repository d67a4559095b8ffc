// Built only while the platform library has no drive services (see
// CMakeLists.txt): the test machines need drives to exist, and these tests
// never search them. Left out of the build once the real ones are there.
#include "platform/dos_files.h"

namespace platform {

DosDrives::DosDrives(std::map<char, std::string> drives, char currentDrive, std::string currentDirectory)
    : drives_(std::move(drives)), currentDrive_(currentDrive) {
  currentDirectories_[currentDrive] = std::move(currentDirectory);
}

}  // namespace platform
