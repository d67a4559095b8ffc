#pragma once
// The toolkit's tests run on a machine of test forms: a fake clock, a
// scripted console (keys and mouse states queued), drives over an empty
// temporary folder and a text video adapter of the chosen kind.
#include <functional>
#include <string>
#include <string_view>

#include "platform/display/text_video.h"
#include "platform/dos/dos_drives.h"
#include "platform/pc/machine.h"
#include "screenkit/toolkit.h"
#include "tests/support/temp_folder.h"

namespace screenkit::testing {

// The scripted console with a probe: onPump runs each time the machine takes
// in input, so a test sees the screen as it stood while a routine waited.
class ProbeConsole final : public platform::Console {
 public:
  void pump(platform::BiosKeyboard& keyboard, platform::MouseState& mouse, int waitMs) override {
    if (onPump && !script.events.empty()) onPump();
    script.pump(keyboard, mouse, waitMs);
  }
  bool inputAtEnd() const override { return script.inputAtEnd(); }
  void refresh(bool force) override { script.refresh(force); }
  bool outputIsTerminal() const override { return false; }
  bool mouseAvailable() const override { return script.mouseAvailable(); }
  void beep() override { script.beep(); }

  platform::ScriptedConsole script;
  std::function<void()> onPump;
};

struct TestScreen {
  explicit TestScreen(std::string_view adapter = "vga", bool withMouse = false)
      : drives({{'C', folder.path().string()}}, 'C', "\\"),
        machine(clock, drives, console),
        video(machine.biosData(), *platform::findAdapterModel(adapter)),
        kit(machine, video) {
    console.script.hasMouse = withMouse;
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
    for (char c : text) console.script.key(static_cast<uint8_t>(c));
  }
  void key(uint8_t character) { console.script.key(character); }
  void extended(uint8_t scanCode) { console.script.extended(scanCode); }
  // A mouse state at the cell (row, column), 8 driver units to a cell.
  void mouseAt(int row, int column, uint16_t buttons, int16_t wheel = 0) {
    console.script.mouseAt(static_cast<int16_t>(8 * (column - 1)), static_cast<int16_t>(8 * (row - 1)), buttons, wheel);
  }

  testing_support::TempFolder folder;
  platform::FakeClock clock;
  ProbeConsole console;
  platform::DosDrives drives;
  platform::Machine machine;
  platform::TextVideo video;
  Toolkit kit;
};

}  // namespace screenkit::testing
