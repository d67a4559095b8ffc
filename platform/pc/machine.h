#pragma once
// The stand-in PC: the services a program of this system reaches, bundled
// so each stage gets one reference. The real machine is made from the host
// (platform::HostPc, host_pc.h); tests build one from test forms.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/bios_data_area.h"
#include "platform/pc/clock.h"
#include "platform/pc/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/printer_port_sink.h"
#include "platform/pc/program_starter.h"

namespace platform {

class DosDrives;

// A batch that a program wrote for the command it leaves in the keyboard
// buffer (Kgui's do_kor.bat): the hand-over runs exactly this text, never
// a file found in its place.
struct HandOverBatch {
  std::string dosName;   // "do_kor.bat": the command "do_kor" names it
  std::string hostPath;  // where it was written
  std::string text;      // what was written
};

class Machine {
 public:
  Machine(Clock& clock, DosDrives& drives, Console& console)
      : clock_(clock), drives_(drives), console_(console), keyboard_(area_) {}

  BiosDataArea& biosData() { return area_; }
  BiosKeyboard& keyboard() { return keyboard_; }
  MouseState& mouse() { return mouse_; }
  Clock& clock() { return clock_; }
  DosDrives& drives() { return drives_; }
  const DosDrives& drives() const { return drives_; }
  Console& console() { return console_; }

  // The BIOS tick count, also stored in the data area at 0040:006C.
  uint32_t ticks();
  // One pass of a busy wait: input is taken in, the screen may refresh, the
  // host gets a little time.
  void idle();
  // INT 16h 01h + 00h: a key if one is waiting, without waiting.
  std::optional<Keystroke> pollKey();
  // INT 16h 00h: waits for a key. Returns nullopt at once when no input can
  // come any more (standard input at its end), so scripts never hang, and
  // when no user could see what asks for the key (output not a terminal),
  // and when a signal is ending the program (signal_cleanup.h).
  std::optional<Keystroke> waitKey();

  // Environment variables (DOS environment block); tests set their own.
  std::optional<std::string> environment(const std::string& name) const;
  void setEnvironment(const std::string& name, std::optional<std::string> value);
  // The whole environment as "NAME=value" strings (the host's with the
  // overrides applied), for programs this machine starts.
  std::vector<std::string> environmentBlock() const;

  // The DOS path of the running program ("" when unknown).
  std::string programPath;
  // The DOS folders (each ending in a backslash) of the program's own files
  // when they do not lie beside the program: its log, and its settings and
  // default colour table. Empty: beside the program, as on DOS.
  std::string stateFolder;
  std::string configFolder;
  // DOS version (major); the program-path features need 3 or later.
  int dosMajorVersion = 6;
  // The parallel printer ports (LPT1 to LPT4); none: nothing can be printed.
  PrinterPortSink* printerPorts = nullptr;
  // Where programs that DOS runs are started; none: no program can run.
  ProgramStarter* programs = nullptr;
  // Set by a program that ends with its batch's name in the keyboard buffer.
  std::optional<HandOverBatch> handOverBatch;

 private:
  Clock& clock_;
  DosDrives& drives_;
  Console& console_;
  BiosDataArea area_;
  BiosKeyboard keyboard_;
  MouseState mouse_;
  std::map<std::string, std::optional<std::string>> environmentOverrides_;
};

}  // namespace platform
