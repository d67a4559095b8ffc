#include "frontend/print_action.h"

#include <algorithm>
#include <optional>
#include <string>

#include "frontend/command_text.h"
#include "frontend/whole_file.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_services.h"
#include "platform/pc/program_exit.h"

namespace frontend {
namespace {
constexpr Box kMessageBox{12, 20, 15, 60};
}  // namespace

void printSelections(FrontEnd& frontEnd) {
  if (frontEnd.settings.tiffPath.empty()) {
    showMessageBox(frontEnd, kMessageBox, "No Tif File Selected");
    return;
  }
  platform::Machine& machine = frontEnd.machine();
  changeDrive(frontEnd, frontEnd.startDrive);
  const std::string command = commandText(frontEnd.settings);
  // A settings file that could not be read is not written over: what it
  // holds may still be read another time.
  if (!frontEnd.settingsUnread && !saveSettings(machine, frontEnd.settings)) {
    const std::string line = "Kgui: " + machine.drives().shownName(settingsFileName(machine)) +
                             " could not be written; the selections were not kept";
    if (std::find(frontEnd.farewell.begin(), frontEnd.farewell.end(), line) == frontEnd.farewell.end())
      frontEnd.farewell.push_back(line);
  }
  const std::string batch = batchFileText(command);
  std::optional<std::string> batchPath;
  if (!writeWholeFile(machine, "do_kor.bat", "DO_KOR.$$$", batch) ||
      !(batchPath = machine.drives().hostPath("do_kor.bat"))) {
    showMessageBox(frontEnd, kMessageBox, "Cannot write do_kor.bat");
    return;
  }
  // The hand-over runs this batch as written, never a DO_KOR.COM or another
  // do_kor found before it.
  machine.handOverBatch = platform::HandOverBatch{"do_kor.bat", *batchPath, batch};
  platform::stuffKeyboard(machine, "do_kor\r");
  platform::exitProgram(platform::status::kSuccess);
}

}  // namespace frontend
