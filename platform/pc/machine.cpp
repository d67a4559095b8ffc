/*
 * Ties clock, console, keyboard ring and environment together for the running program. Polling
 * pumps the console before it pops a key, while waiting pops first and pumps when the ring is
 * empty. Environment changes stay in an override map that wins over the host's variables.
 */
#include "platform/pc/machine.h"

#include <unistd.h>

#include <cstdlib>

namespace platform {

uint32_t Machine::ticks() {
  const uint32_t t = clock_.ticks();
  area_.writeDword(bda::kTimerTicks, t);
  return t;
}

void Machine::idle() {
  console_.pump(keyboard_, mouse_, 0);
  console_.refresh(false);
  clock_.pause();
}

std::optional<Keystroke> Machine::pollKey() {
  console_.pump(keyboard_, mouse_, 0);
  return keyboard_.pop();
}

std::optional<Keystroke> Machine::waitKey() {
  console_.refresh(true);
  for (;;) {
    if (auto key = keyboard_.pop()) return key;
    // Tested after the pop, so keys already in the ring are still delivered once input has ended.
    if (!console_.keyWaitsAnswered() || console_.endRequested()) return std::nullopt;
    // The 50 ms limit brings the loop back to notice an end request even when no key arrives.
    console_.pump(keyboard_, mouse_, 50);
    console_.refresh(false);
  }
}

std::optional<std::string> Machine::environment(const std::string& name) const {
  // An override holding nullopt hides the host's variable, since the lookup stops here.
  if (auto it = environmentOverrides_.find(name); it != environmentOverrides_.end()) return it->second;
  if (const char* value = std::getenv(name.c_str())) return std::string(value);
  return std::nullopt;
}

std::vector<std::string> Machine::environmentBlock() const {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text(*entry);
    const size_t equals = text.find('=');
    // Splits at the first equals sign: A=b=c gives name A, value b=c. A repeated name keeps its
    // first value.
    if (equals != std::string::npos) variables.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  for (const auto& [name, value] : environmentOverrides_) {
    if (value) variables[name] = *value;
    else variables.erase(name);
  }
  std::vector<std::string> block;
  for (const auto& [name, value] : variables) block.push_back(name + "=" + value);
  return block;
}

void Machine::setEnvironment(const std::string& name, std::optional<std::string> value) {
  environmentOverrides_[name] = std::move(value);
}

}  // namespace platform
