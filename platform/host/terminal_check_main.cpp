// korvo_terminal_check: takes the terminal the way Korvo and Kgui do, shows
// a small 80 x 25 picture and waits for a key; then ends in the way asked,
// so a test (or a person) can see that the terminal comes back.
//
//   korvo_terminal_check [--mouse] [--ready FILE] key|exit|segv|abort|show
//
// key: after the key, end normally and print "key CC SS" (character and
// scan code in hex). exit: std::exit(3) with the terminal still held.
// segv: a memory fault. abort: std::abort(). show: show every key and the
// mouse until F10. --ready writes the process id to FILE once the picture
// is up; signals sent from outside while it waits test the other ways out.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display/cp437.h"
#include "platform/host/host_console.h"
#include "platform/pc/bios_data_area.h"
#include "platform/pc/keyboard.h"

namespace {

using platform::Keystroke;
using platform::MouseState;

std::string glyph(uint8_t code) { return std::string(platform::cp437ToUtf8(code)); }

std::string at(int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

class CheckView final : public platform::TerminalView {
 public:
  std::string update(bool full) override {
    std::string out;
    if (full) {
      ++fullRedraws_;
      std::string horizontal;
      for (int i = 0; i < 78; ++i) horizontal += glyph(0xC4);
      out += "\x1b[0;37;44m";
      out += at(1, 1) + glyph(0xDA) + horizontal + glyph(0xBF);
      for (int row = 2; row <= 24; ++row) out += at(row, 1) + glyph(0xB3) + std::string(78, ' ') + glyph(0xB3);
      out += at(25, 1) + glyph(0xC0) + horizontal + glyph(0xD9);
      out += at(2, 3) + "Korvo terminal check";
      out += at(24, 3) + "F10 or the key asked for ends";
    }
    char line[160];
    std::snprintf(line, sizeof line, "full redraws: %-4d last key: %02X %02X  keys: %-5d mouse: %3d %3d %u     ",
                  fullRedraws_, lastKey.character, lastKey.scan, keys, mouse.x, mouse.y, mouse.buttons);
    const std::string status = line;
    if (full || status != shown_) out += "\x1b[0;37;44m" + at(4, 3) + status;
    shown_ = status;
    return out;
  }

  Keystroke lastKey;
  int keys = 0;
  MouseState mouse;

 private:
  int fullRedraws_ = 0;
  std::string shown_;
};

[[noreturn]] void usage() {
  std::fprintf(stderr, "usage: korvo_terminal_check [--mouse] [--ready FILE] key|exit|segv|abort|show\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  bool mouse = false;
  const char* readyFile = nullptr;
  std::string action;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mouse") == 0) {
      mouse = true;
    } else if (std::strcmp(argv[i], "--ready") == 0 && i + 1 < argc) {
      readyFile = argv[++i];
    } else if (action.empty()) {
      action = argv[i];
    } else {
      usage();
    }
  }
  if (action != "key" && action != "exit" && action != "segv" && action != "abort" && action != "show") usage();

  platform::HostConsole console(mouse);
  CheckView view;
  console.setView(&view);
  platform::BiosDataArea area;
  platform::BiosKeyboard keyboard(area);
  MouseState mouseState;
  console.refresh(true);
  if (readyFile) {  // written whole, then renamed, so a reader never sees half of it
    const std::string partial = std::string(readyFile) + ".part";
    if (FILE* f = std::fopen(partial.c_str(), "w")) {
      std::fprintf(f, "%ld\n", static_cast<long>(::getpid()));
      std::fclose(f);
      std::rename(partial.c_str(), readyFile);
    }
  }

  Keystroke key;
  for (;;) {
    console.pump(keyboard, mouseState, 50);
    view.mouse = mouseState;
    if (auto k = keyboard.pop()) {
      key = *k;
      view.lastKey = key;
      ++view.keys;
      if (action != "show" || (key.character == 0 && key.scan == platform::scan::kF10)) break;
    }
    if (console.inputAtEnd()) break;
    console.refresh(false);
  }

  if (action == "exit") std::exit(3);
  if (action == "abort") std::abort();
  if (action == "segv") {
    volatile uintptr_t address = 16;  // unmapped, and not null (which a sanitizer would catch first)
    *reinterpret_cast<volatile int*>(address) = 1;
  }
  console.finish();
  std::printf("key %02X %02X\n", key.character, key.scan);
  return 0;
}
