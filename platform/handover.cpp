/*
 * Takes the waiting keystrokes up to the first Enter as a command line, replays its editing keys
 * and hands the result to the interpreter.
 */
#include "platform/handover.h"

#include <string>
#include <vector>

namespace platform {

std::optional<int> runHandOver(Machine& machine, CommandInterpreter& interpreter) {
  BiosKeyboard& keyboard = machine.keyboard();
  std::vector<Keystroke> keys;
  while (auto key = keyboard.pop()) keys.push_back(*key);
  size_t enter = 0;
  while (enter < keys.size() && keys[enter].character != '\r') ++enter;
  // Whatever is not the command line goes back, in its order.
  for (size_t i = enter == keys.size() ? 0 : enter + 1; i < keys.size(); ++i) keyboard.push(keys[i]);
  // Without an Enter the loop above has pushed all keys back, so nothing is lost.
  if (enter == keys.size()) return std::nullopt;

  std::string line;
  for (size_t i = 0; i < enter; ++i) {
    const uint8_t c = keys[i].character;
    if (c == 8) {
      if (!line.empty()) line.pop_back();
    } else if (c == 27) {
      line.clear();
    } else if (c != 0 && !(c == 0xE0 && keys[i].scan != 0)) {
      // 0xE0 with a scan code is an extended key; with scan code 0 it is text.
      line += static_cast<char>(c);
    }
  }
  return interpreter.run(line);
}

}  // namespace platform
