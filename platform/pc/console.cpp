#include "platform/pc/console.h"

namespace platform {

void ScriptedConsole::pump(BiosKeyboard& keyboard, MouseState& mouse, int) {
  // One event per pump: a key goes into the buffer, a mouse state replaces
  // the current one (so a press is seen by at least one reading).
  if (events.empty()) return;
  const Event e = events.front();
  events.pop_front();
  if (e.isKey) {
    keyboard.push(e.key);
  } else {
    mouse.x = e.mouse.x;
    mouse.y = e.mouse.y;
    mouse.buttons = e.mouse.buttons;
    mouse.wheel = static_cast<int16_t>(mouse.wheel + e.mouse.wheel);
  }
}

}  // namespace platform
