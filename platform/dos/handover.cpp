#include "platform/dos/handover.h"

#include <string>
#include <vector>

#include "platform/dos/dos_path.h"

namespace platform {
namespace {

// Whether a command line is the batch's name, with or without ".BAT", as
// DOS would find it ("do_kor", " DO_KOR.BAT ").
bool namesBatch(std::string_view line, std::string_view dosName) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t' || line.front() == '@')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  const std::string command = upperCase(line), name = upperCase(dosName);
  const size_t dot = name.rfind('.');
  return command == name || (dot != std::string::npos && command == name.substr(0, dot));
}

}  // namespace

std::optional<int> runHandOver(Machine& machine, CommandInterpreter& interpreter) {
  BiosKeyboard& keyboard = machine.keyboard();
  std::vector<Keystroke> keys;
  while (auto key = keyboard.pop()) keys.push_back(*key);
  size_t enter = 0;
  while (enter < keys.size() && keys[enter].character != '\r') ++enter;
  // Whatever is not the command line goes back, in its order.
  for (size_t i = enter == keys.size() ? 0 : enter + 1; i < keys.size(); ++i) keyboard.push(keys[i]);
  if (enter == keys.size()) return std::nullopt;

  std::string line;
  for (size_t i = 0; i < enter; ++i) {
    const uint8_t c = keys[i].character;
    if (c == key::kBackspace) {
      if (!line.empty()) line.pop_back();
    } else if (c == key::kEscape) {
      line.clear();
    } else if (c != 0 && !(c == 0xE0 && keys[i].scan != 0)) {
      line += static_cast<char>(c);
    }
  }
  // The two programs find each other beside the running one, and a batch
  // that a program wrote runs as it wrote it: nothing planted in the current
  // directory takes their place.
  interpreter.setProgramSearch(CommandInterpreter::Search::kBesideProgramFirst);
  if (machine.handOverBatch && namesBatch(line, machine.handOverBatch->dosName))
    return interpreter.runWrittenBatch(machine.handOverBatch->hostPath, machine.handOverBatch->text);
  return interpreter.run(line);
}

}  // namespace platform
