#pragma once
// What a terminal sends for keys and the mouse, turned into what the PC's
// keyboard interrupt and mouse driver would have recorded: BIOS keystrokes
// (character and scan code) and INT 33h mouse states.
//
// The parser is pure: it is handed the bytes as they arrive and, separately,
// how long the input has been quiet; it reads no clock and does no I/O.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/keyboard.h"

namespace platform {

// The mouse as INT 33h function 3 reads it after a report: driver
// coordinates (8 units per text cell, the 80 x 25 picture is 0..632 by
// 0..192) and buttons 1 left, 2 right, 4 middle.
struct MouseReport {
  int16_t x = 0, y = 0;
  uint16_t buttons = 0;
  int16_t wheel = 0;  // notches of the wheel: down +1, up -1 (the buttons as they were)
  friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

struct TerminalEvent {
  enum class Kind : uint8_t { kKey, kMouse };
  Kind kind = Kind::kKey;
  Keystroke key;      // for kKey
  MouseReport mouse;  // for kMouse

  static TerminalEvent keystroke(uint8_t character, uint8_t scanCode) {
    return {Kind::kKey, {character, scanCode}, {}};
  }
  static TerminalEvent mouseReport(int16_t x, int16_t y, uint16_t buttons, int16_t wheel = 0) {
    return {Kind::kMouse, {}, {x, y, buttons, wheel}};
  }
  friend bool operator==(const TerminalEvent&, const TerminalEvent&) = default;
};

// Keyboard sequences of xterm, VT220, rxvt and the Linux console, xterm's
// SGR (1006) and X10 mouse reports, UTF-8 text (as code page 437; a
// character it lacks as kSubstitute).
//
// A lone Escape cannot be told from the first byte of a sequence until the
// input has been quiet for kEscapeTimeoutMs; timeout() settles it. A
// sequence the table does not know is swallowed whole: no byte of it ever
// becomes a keystroke.
class TerminalInputParser {
 public:
  static constexpr int kEscapeTimeoutMs = 50;

  // Takes bytes as they arrive from the terminal.
  void feed(std::string_view bytes);
  // The input has been quiet for idleMs since the last byte fed. From
  // kEscapeTimeoutMs on, a held-back Escape becomes the Escape key (ESC O:
  // Alt+O) and any other unfinished sequence is dropped.
  void timeout(int idleMs);
  // Whether bytes are held back until more arrive or timeout() settles them.
  bool waiting() const { return state_ != State::kGround; }
  // The events decoded so far, oldest first; the list is emptied.
  std::vector<TerminalEvent> takeEvents();

 private:
  enum class State : uint8_t { kGround, kEscape, kCsi, kLinuxFunction, kSs3, kX10Mouse, kUtf8 };

  void byte(uint8_t b);
  void ground(uint8_t b);
  void escape(uint8_t b);
  void csi(uint8_t b);
  void ss3(uint8_t b);
  void utf8(uint8_t b);
  void finishCsi(uint8_t final);
  void finishSgrMouse(bool release);
  void finishX10Mouse();
  void key(uint8_t character, uint8_t scanCode);
  void mouse(int column, int row, int16_t wheel = 0);

  State state_ = State::kGround;
  std::string sequence_;    // parameter and intermediate bytes of the sequence so far
  bool overlong_ = false;   // the sequence outgrew sequence_ and is being swallowed
  bool afterCr_ = false;    // the LF of a CR LF pair is not a second Enter
  char32_t codePoint_ = 0;  // UTF-8 being collected
  int utf8Needed_ = 0, utf8Length_ = 0;
  uint16_t buttons_ = 0;  // mouse buttons held, as reported so far
  std::vector<TerminalEvent> events_;
};

// The scan code of the US PC keyboard key that types an ASCII character
// (0 for none); control characters give their letter's key.
uint8_t scanCodeOfCharacter(uint8_t character);

}  // namespace platform
