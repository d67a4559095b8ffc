#pragma once
// The toolkit's tests run on a machine of test forms: a fake clock, a
// scripted console (keys and mouse states queued), drives over an empty
// temporary folder and a text video adapter of the chosen kind.
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "platform/text_video.h"
#include "screenkit/toolkit.h"
#include "tests/support/temp_folder.h"

namespace screenkit::testing {

struct TestScreen {
  explicit TestScreen(std::string_view adapter = "vga", bool withMouse = false)
      : drives({{'C', folder.path().string()}}, 'C', "\\"),
        machine(clock, drives, console),
        video(machine.biosData(), *platform::findAdapterModel(adapter)),
        kit(machine, video) {
    console.hasMouse = withMouse;
  }

  // What the screen holds, (row, column) 1-based, on the given page.
  uint16_t offset(int row, int column, int page) const {
    return static_cast<uint16_t>(page * 4096 + 2 * ((row - 1) * 80 + (column - 1)));
  }
  std::string text(int row, int column, int length, int page = 0) {
    std::string s;
    for (int i = 0; i < length; ++i)
      s += static_cast<char>(video.readMemory(video.textSegment(), offset(row, column + i, page)));
    return s;
  }
  uint8_t character(int row, int column, int page = 0) {
    return video.readMemory(video.textSegment(), offset(row, column, page));
  }
  uint8_t attribute(int row, int column, int page = 0) {
    return video.readMemory(video.textSegment(), static_cast<uint16_t>(offset(row, column, page) + 1));
  }
  // Key presses for the script.
  void keys(std::string_view text) {
    for (char c : text) console.key(static_cast<uint8_t>(c));
  }
  // A mouse state at the cell (row, column), 8 driver units to a cell.
  void mouseAt(int row, int column, uint16_t buttons) {
    console.mouseAt(static_cast<int16_t>(8 * (column - 1)), static_cast<int16_t>(8 * (row - 1)), buttons);
  }

  testing_support::TempFolder folder;
  platform::FakeClock clock;
  platform::ScriptedConsole console;
  platform::DosDrives drives;
  platform::Machine machine;
  platform::TextVideo video;
  Toolkit kit;
};

}  // namespace screenkit::testing
