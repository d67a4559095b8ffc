/*
 * Fills the 256-byte area with its start values and builds word and dword access from single
 * bytes, low byte first, so the wrap of offsets past 0xFF happens in readByte and writeByte alone.
 */
#include "platform/pc/bios_data_area.h"

namespace platform {

BiosDataArea::BiosDataArea() {
  writeWord(bda::kScreenColumns, 80);
  writeWord(bda::kPageSize, 4096);
  writeWord(bda::kCursorShape, 0x0607);
  writeWord(bda::kCrtcPort, 0x3D4);
  writeByte(bda::kRows, 24);
  // The zeroed array would leave both pointers at 0, outside the ring.
  writeWord(bda::kKeyboardHead, bda::kKeyboardBufferStart);
  writeWord(bda::kKeyboardTail, bda::kKeyboardBufferStart);
}

uint16_t BiosDataArea::readWord(uint16_t offset) const {
  return static_cast<uint16_t>(readByte(offset) | (readByte(static_cast<uint16_t>(offset + 1)) << 8));
}

void BiosDataArea::writeWord(uint16_t offset, uint16_t value) {
  writeByte(offset, static_cast<uint8_t>(value & 0xFF));
  writeByte(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void BiosDataArea::writeDword(uint16_t offset, uint32_t value) {
  // 0x00012345 is stored as 0x2345 at offset, then 0x0001 at offset + 2.
  writeWord(offset, static_cast<uint16_t>(value & 0xFFFF));
  writeWord(static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
}

}  // namespace platform
