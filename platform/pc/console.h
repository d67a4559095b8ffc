#pragma once
// Where the PC's keyboard, mouse and screen meet the host: a terminal, a
// pipe, or a script in tests.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/pc/keyboard.h"

namespace platform {

// INT 33h state: position in driver coordinates (8 units per text cell),
// buttons 1 left, 2 right, 4 middle.
struct MouseState {
  bool present = false;
  int16_t x = 0, y = 0;
  uint16_t buttons = 0;
  int16_t wheel = 0;      // notches since the driver last gave them: down +, up -
  int visibleCount = -1;  // shown while >= 0 (functions 1 and 2)
};

// A picture that a terminal can show: Korvo's graphics canvas or Kgui's
// text video memory. The host console asks it for the bytes that bring the
// terminal up to date.
class TerminalView {
 public:
  virtual ~TerminalView() = default;
  // Escape sequences and UTF-8 text that draw, at the terminal's top left,
  // what changed since the last call (everything when full is set), and
  // leave the terminal cursor where and as the view wants it.
  virtual std::string update(bool full) = 0;
  // Plain lines for standard output when it is not a terminal (messages),
  // in code page 437 as the screen holds them; views that have none return
  // an empty list.
  virtual std::vector<std::string> takePlainLines() { return {}; }
};

class Console {
 public:
  virtual ~Console() = default;
  // Moves input that has arrived into the keyboard buffer and the mouse
  // state, waiting at most waitMs for the first of it.
  virtual void pump(BiosKeyboard& keyboard, MouseState& mouse, int waitMs) = 0;
  // True once no more input can come (standard input at its end, or none).
  virtual bool inputAtEnd() const = 0;
  // Whether a wait for a key can be answered by a user who sees what asks
  // for it; when not, a wait returns at once.
  virtual bool keyWaitsAnswered() const { return !inputAtEnd(); }
  // Whether the program has been asked to end (an ending signal on the
  // host): a wait for a key then returns at once.
  virtual bool endRequested() const { return false; }
  // Whether the messages (the views' plain lines) reach the user without
  // further help once the program has ended: as plain lines where output is
  // not a terminal, or repeated on the normal screen where no key can hold
  // them on the program's screen.
  virtual bool messagesStay() const { return !outputIsTerminal(); }
  // Lets the screen's view show what changed; force redraws now, otherwise
  // at a human rate.
  virtual void refresh(bool force) = 0;
  virtual bool outputIsTerminal() const = 0;
  // Whether a mouse can report here (a terminal, KORVO_MOUSE not "off").
  virtual bool mouseAvailable() const = 0;
  // The PC speaker's beep: the terminal bell, where there is a terminal.
  virtual void beep() {}
  // The picture this console shows (none: nothing is drawn).
  virtual void setView(TerminalView* view) { view_ = view; }

 protected:
  TerminalView* view_ = nullptr;
};

// The test form: keystrokes and mouse states a test queues. Input ends when
// the script is used up and endWhenEmpty is set.
class ScriptedConsole final : public Console {
 public:
  struct Event {
    bool isKey = true;
    Keystroke key;
    MouseState mouse;
  };
  void pump(BiosKeyboard& keyboard, MouseState& mouse, int waitMs) override;
  bool inputAtEnd() const override { return endWhenEmpty && events.empty(); }
  void refresh(bool) override { ++refreshes; }
  bool outputIsTerminal() const override { return false; }
  bool mouseAvailable() const override { return hasMouse; }
  void beep() override { ++beeps; }

  void key(uint8_t character, uint8_t scanCode = 0) { events.push_back({true, {character, scanCode}, {}}); }
  void extended(uint8_t scanCode) { key(0, scanCode); }
  void mouseAt(int16_t x, int16_t y, uint16_t buttons, int16_t wheel = 0) {
    Event e;
    e.isKey = false;
    e.mouse.x = x;
    e.mouse.y = y;
    e.mouse.buttons = buttons;
    e.mouse.wheel = wheel;
    events.push_back(e);
  }

  std::deque<Event> events;
  bool endWhenEmpty = true;
  bool hasMouse = false;
  int refreshes = 0;
  int beeps = 0;
};

}  // namespace platform
