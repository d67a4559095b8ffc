#pragma once
// The front end's tests run Kgui on a machine of test forms: a fake clock,
// a scripted console with a mouse, drives C: and D: over two temporary
// folders, and a VGA text screen. A test queues keys and clicks, runs a
// screen until the program ends or the script runs out, and looks at the
// files, the settings and the screen as it stood when the script ran out.
#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "frontend/front_end.h"
#include "frontend/main_screen.h"
#include "platform/display/text_video.h"
#include "platform/dos/dos_drives.h"
#include "platform/pc/program_exit.h"
#include "screenkit/test_machine.h"
#include "tests/support/temp_folder.h"

namespace frontend {

inline void PrintTo(const FrontEndSettings& s, std::ostream* os) {
  *os << "{tiff \"" << s.tiffPath << "\", size \"" << s.sizeText << "\", table \"" << s.colorTablePath
      << "\", output \"" << s.outputFileName << "\", focus " << s.focusField << ", printer " << s.printer
      << ", resolution " << s.resolutionChoice << ", duplex " << s.duplexChoice << ", copies " << s.copies << ", gamma "
      << s.gamma << ", brightness " << s.brightness << ", port " << s.lptPort << ", quality " << s.quality << "}";
}

}  // namespace frontend

namespace frontend::testing {

// The 80 x 25 cells of page 0 at one moment.
struct ScreenCopy {
  std::array<uint8_t, 4000> bytes{};
  bool taken = false;

  std::string text(int row, int column, int length) const {
    std::string s;
    for (int i = 0; i < length; ++i) s += static_cast<char>(bytes[index(row, column + i)]);
    return s;
  }
  uint8_t character(int row, int column) const { return bytes[index(row, column)]; }
  uint8_t attribute(int row, int column) const { return bytes[index(row, column) + 1]; }

 private:
  static size_t index(int row, int column) { return static_cast<size_t>(2 * ((row - 1) * 80 + (column - 1))); }
};

// Frame pieces (code page 437) to tell the two styles apart.
constexpr uint8_t kSingleTopLeft = 218, kDoubleTopLeft = 201;

struct KguiMachine {
  KguiMachine()
      : drives({{'C', c.path().string()}, {'D', d.path().string()}}, 'C', "\\"),
        machine(clock, drives, console),
        video(machine.biosData(), *platform::findAdapterModel("vga")),
        kit(machine, video),
        frontEnd(kit) {
    console.script.hasMouse = true;
    console.onPump = [this] {
      if (console.script.events.size() == 1) lastScreen = copyScreen();
    };
  }

  // Script: keys, and clicks as a press and a release at a cell.
  void keys(std::string_view text) {
    for (char ch : text) console.script.key(static_cast<uint8_t>(ch));
  }
  void key(uint8_t character) { console.script.key(character); }
  void extended(uint8_t scanCode) { console.script.extended(scanCode); }
  void mouseAt(int row, int column, uint16_t buttons) {
    console.script.mouseAt(static_cast<int16_t>(8 * (column - 1)), static_cast<int16_t>(8 * (row - 1)), buttons);
  }
  void click(int row, int column) {
    mouseAt(row, column, 1);
    mouseAt(row, column, 0);
  }
  // Readings without a button, each a pass of a wait (a tick of the fake clock).
  void rest(int passes) {
    for (int i = 0; i < passes; ++i) mouseAt(1, 1, 0);
  }

  // Runs the main screen (mouse driver loaded, no pauses) on the settings
  // as they stand until the program ends; the script gets one last event
  // so that the screen is copied once everything before it has been done.
  // Returns the exit status.
  int runMainScreen() {
    return run([this] { frontend::runMainScreen(frontEnd); });
  }
  int run(const std::function<void()>& program) {
    rest(1);
    try {
      program();
    } catch (const platform::ProgramExit& exit) {
      return exit.status;
    }
    return -1;
  }

  ScreenCopy copyScreen() {
    ScreenCopy copy;
    for (uint16_t i = 0; i < copy.bytes.size(); ++i) copy.bytes[i] = video.readMemory(video.textSegment(), i);
    copy.taken = true;
    return copy;
  }

  // The keystrokes waiting in the BIOS keyboard buffer, as characters.
  std::string keyboardText() {
    std::string text;
    while (const auto k = machine.keyboard().pop()) text += static_cast<char>(k->character);
    return text;
  }

  testing_support::TempFolder c, d;
  platform::FakeClock clock;
  screenkit::testing::ProbeConsole console;
  platform::DosDrives drives;
  platform::Machine machine;
  platform::TextVideo video;
  screenkit::Toolkit kit;
  FrontEnd frontEnd;
  ScreenCopy lastScreen;  // as it stood before the script's last event
};

}  // namespace frontend::testing
