/*
 * Works the keystroke ring directly in the BIOS data area and keeps no copy, so bytes written
 * there by other means change what the next call sees. Adding a key moves only the tail and
 * removing one moves only the head; clearing puts both back at the start.
 */
#include "platform/pc/keyboard.h"

namespace platform {
namespace {
uint16_t nextSlot(uint16_t offset) {
  offset = static_cast<uint16_t>(offset + 2);
  return offset >= bda::kKeyboardBufferEnd ? bda::kKeyboardBufferStart : offset;
}
}  // namespace

bool BiosKeyboard::push(Keystroke key) {
  const uint16_t tail = area_.readWord(bda::kKeyboardTail);
  const uint16_t next = nextSlot(tail);
  // One slot stays free, because a tail that caught up with the head would read as empty. With
  // head 0x1E and tail 0x3C, next wraps to 0x1E and the key is refused with nothing written.
  if (next == area_.readWord(bda::kKeyboardHead)) return false;
  area_.writeByte(tail, key.character);
  area_.writeByte(static_cast<uint16_t>(tail + 1), key.scan);
  area_.writeWord(bda::kKeyboardTail, next);
  return true;
}

std::optional<Keystroke> BiosKeyboard::peek() const {
  const uint16_t head = area_.readWord(bda::kKeyboardHead);
  if (head == area_.readWord(bda::kKeyboardTail)) return std::nullopt;
  return Keystroke{area_.readByte(head), area_.readByte(static_cast<uint16_t>(head + 1))};
}

std::optional<Keystroke> BiosKeyboard::pop() {
  auto key = peek();
  if (key) area_.writeWord(bda::kKeyboardHead, nextSlot(area_.readWord(bda::kKeyboardHead)));
  return key;
}

int BiosKeyboard::count() const {
  const int head = area_.readWord(bda::kKeyboardHead);
  const int tail = area_.readWord(bda::kKeyboardTail);
  const int slots = (bda::kKeyboardBufferEnd - bda::kKeyboardBufferStart) / 2;
  // Adding slots keeps the result from going negative once the tail has wrapped: head 0x3A and
  // tail 0x20 give -13 + 16 = 3.
  return ((tail - head) / 2 + slots) % slots;
}

void BiosKeyboard::clear() {
  area_.writeWord(bda::kKeyboardHead, bda::kKeyboardBufferStart);
  area_.writeWord(bda::kKeyboardTail, bda::kKeyboardBufferStart);
}

}  // namespace platform
