#pragma once
// The BIOS keyboard: a ring of 16 two-byte slots in the BIOS data area, of
// which 15 can hold keystrokes (head == tail means empty).
#include <cstdint>
#include <optional>

#include "platform/pc/bios_data_area.h"

namespace platform {

struct Keystroke {
  uint8_t character = 0;  // 0 for an extended key
  uint8_t scan = 0;       // scan code (0 for keystrokes stuffed by a program)
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// The characters of the ordinary keys the programs look for.
namespace key {
constexpr uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kEscape = 27;
}  // namespace key

// Scan codes of the extended keys the programs use.
namespace scan {
constexpr uint8_t kShiftTab = 0x0F, kAltQ = 0x10, kAltR = 0x13, kAltC = 0x2E;
constexpr uint8_t kF1 = 0x3B, kF10 = 0x44;
constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D;
constexpr uint8_t kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
}  // namespace scan

// What a character that code page 437 lacks becomes when a terminal sends
// it: ASCII SUB, the substitute character, with no scan code (Ctrl+Z has
// its letter's). The line editor types it like any character, so a name or
// a value that holds it is refused, rather than the character vanishing
// and leaving another name.
constexpr Keystroke kSubstitute{0x1A, 0};

class BiosKeyboard {
 public:
  explicit BiosKeyboard(BiosDataArea& area) : area_(area) {}

  // What the keyboard interrupt does with a new keystroke; false when full.
  bool push(Keystroke key);
  // INT 16h function 01h: the next keystroke without removing it.
  std::optional<Keystroke> peek() const;
  // INT 16h function 00h once a key is there: remove and return it.
  std::optional<Keystroke> pop();
  int count() const;
  void clear();

 private:
  BiosDataArea& area_;
};

}  // namespace platform
