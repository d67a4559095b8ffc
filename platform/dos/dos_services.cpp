/*
 * Answers DOS and BIOS requests from what the Machine holds: its paths, drives, BIOS data area and
 * tick count. The state and config folders fall back on the program's folder, which is itself cut
 * from the program path. No state is kept here between calls.
 */
#include "platform/dos/dos_services.h"

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_path.h"
#include "platform/pc/console.h"

namespace platform {
namespace {
// 01h + 02h + 04h + 20h; without 10h, the search does not ask for directories.
constexpr uint8_t kSearchAttributes = 0x27;  // read-only, hidden, system, archive
constexpr size_t kMaxFileSpec = 64;
// The BIOS ring has 16 slots, one of which stays free because head equal to tail means an empty
// buffer.
constexpr int kKeyboardSlots = 15;
}  // namespace

std::string programPath(platform::Machine& machine) {
  if (machine.dosMajorVersion < 3) return "";
  return machine.programPath.substr(0, 80);
}

std::string programFolder(platform::Machine& machine) { return std::string(folderPart(programPath(machine))); }

std::string stateFolder(platform::Machine& machine) {
  return machine.stateFolder.empty() ? programFolder(machine) : machine.stateFolder;
}

std::string configFolder(platform::Machine& machine) {
  return machine.configFolder.empty() ? programFolder(machine) : machine.configFolder;
}

int16_t fileExists(platform::Machine& machine, std::string_view fileSpec) {
  if (fileSpec.empty() || fileSpec.size() > kMaxFileSpec) return 0;
  return machine.drives().find(fileSpec, kSearchAttributes).empty() ? 0 : -1;
}

int32_t firstFileSize(platform::Machine& machine, std::string_view fileSpec) {
  if (fileSpec.empty() || fileSpec.size() > kMaxFileSpec) return -1;
  const auto found = machine.drives().find(fileSpec, kSearchAttributes);
  return found.empty() ? -1 : found.front().size;
}

void stuffKeyboard(platform::Machine& machine, std::string_view text) {
  if (text.empty()) return;
  auto& area = machine.biosData();
  uint16_t slot = platform::bda::kKeyboardBufferStart;
  int count = 0;
  for (size_t i = 0; i < text.size() && count < kKeyboardSlots; ++i, ++count) {
    uint8_t character = static_cast<uint8_t>(text[i]);
    uint8_t scanCode = 0;
    // The pair fills one slot, so i moves twice and count once: character 0 and ";" (3Bh) make F1.
    // A 0 that ends the text gets scan code 0.
    if (character == 0 && i + 1 < text.size()) scanCode = static_cast<uint8_t>(text[++i]);
    area.writeByte(slot, character);
    area.writeByte(static_cast<uint16_t>(slot + 1), scanCode);
    slot = static_cast<uint16_t>(slot + 2);
  }
  area.writeWord(platform::bda::kKeyboardHead, platform::bda::kKeyboardBufferStart);
  area.writeWord(platform::bda::kKeyboardTail, slot);
}

void waitTicks(platform::Machine& machine, int16_t n) {
  for (int16_t i = 0; i < n && !machine.console().endRequested(); ++i) {
    // Testing for a change, not for a greater value, lets the step from 255 to 0 count as a tick.
    const uint8_t seen = static_cast<uint8_t>(machine.ticks() & 0xFF);
    while (static_cast<uint8_t>(machine.ticks() & 0xFF) == seen && !machine.console().endRequested()) machine.idle();
  }
}

}  // namespace platform
