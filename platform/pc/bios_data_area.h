#pragma once
// The BIOS data area (segment 0040h) of the stand-in PC: named offsets over a
// byte array, read and written as the BIOS and the programs would.
#include <array>
#include <cstdint>

namespace platform {

namespace bda {
// Offsets within segment 0040h.
constexpr uint16_t kScreenColumns = 0x4A;        // word: text columns
constexpr uint16_t kPageSize = 0x4C;             // word: bytes per video page
constexpr uint16_t kCursorPositions = 0x50;      // 8 words: (row << 8 | column), 0-based
constexpr uint16_t kCursorShape = 0x60;          // word: (start << 8 | end) scan lines
constexpr uint16_t kActivePage = 0x62;           // byte
constexpr uint16_t kCrtcPort = 0x63;             // word: 0x3D4 colour, 0x3B4 monochrome
constexpr uint16_t kTimerTicks = 0x6C;           // dword: ticks since midnight
constexpr uint16_t kRows = 0x84;                 // byte: rows on screen minus 1
constexpr uint16_t kKeyboardHead = 0x1A;         // word: offset of the next key to read
constexpr uint16_t kKeyboardTail = 0x1C;         // word: offset of the next free slot
constexpr uint16_t kKeyboardBufferStart = 0x1E;  // 16 slots of (char, scan)
constexpr uint16_t kKeyboardBufferEnd = 0x3E;
}  // namespace bda

class BiosDataArea {
 public:
  BiosDataArea();  // the values a colour VGA BIOS leaves after boot

  uint8_t readByte(uint16_t offset) const { return bytes_[offset & 0xFF]; }
  void writeByte(uint16_t offset, uint8_t value) { bytes_[offset & 0xFF] = value; }
  uint16_t readWord(uint16_t offset) const;
  void writeWord(uint16_t offset, uint16_t value);
  void writeDword(uint16_t offset, uint32_t value);

 private:
  std::array<uint8_t, 256> bytes_{};
};

}  // namespace platform
