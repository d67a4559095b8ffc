#include "platform/display/text_video.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform {
namespace {

// BIOS data area bytes the video BIOS keeps besides the shared ones.
constexpr uint16_t kVideoMode = 0x49;   // byte: current video mode
constexpr uint16_t kPageOffset = 0x4E;  // word: start of the active page in video memory

constexpr uint16_t kPageBytes = 4096;  // an 80 x 25 page (4000 bytes) rounded up
constexpr uint8_t kBlankAttribute = 0x07;

// Display codes of INT 10h 1A00h.
constexpr uint8_t kDisplayVgaMono = 0x07, kDisplayVgaColor = 0x08;
constexpr uint8_t kDisplayMcgaMono = 0x0B, kDisplayMcgaColor = 0x0C;
// EGA switch settings: enhanced colour display, monochrome display, and the
// 200-line colour display (bits 1 and 2 set).
constexpr uint8_t kSwitchesEnhanced = 0x09, kSwitchesMono = 0x0B, kSwitches200Lines = 0x07;

constexpr std::array<AdapterModel, 13> kModels = {{
    {"vga", VideoHardware::kVga, false, false, kDisplayVgaColor, kSwitchesEnhanced},
    {"vga-mono", VideoHardware::kVga, true, true, kDisplayVgaMono, kSwitchesMono},
    // A colour display in the monochrome text mode, and the reverse.
    {"vga-on-mono", VideoHardware::kVga, true, false, kDisplayVgaColor, kSwitchesEnhanced},
    {"vga-mono-on-colour", VideoHardware::kVga, false, true, kDisplayVgaMono, kSwitchesMono},
    {"mono", VideoHardware::kMda, true, true, 0, 0},
    {"hercules", VideoHardware::kHercules, true, true, 0, 0},
    {"cga", VideoHardware::kCga, false, false, 0, 0},
    {"ega", VideoHardware::kEga, false, false, 0, kSwitchesEnhanced},
    {"ega-mono", VideoHardware::kEga, true, true, 0, kSwitchesMono},
    {"ega-200", VideoHardware::kEga, false, false, 0, kSwitches200Lines},
    {"ega-200-mono", VideoHardware::kEga, true, true, 0, kSwitches200Lines},
    {"mcga", VideoHardware::kMcga, false, false, kDisplayMcgaColor, 0},
    {"mcga-mono", VideoHardware::kMcga, false, true, kDisplayMcgaMono, 0},
}};

bool sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// How much text-mode memory each adapter decodes.
uint32_t memoryBytes(VideoHardware hardware) {
  switch (hardware) {
    case VideoHardware::kMda: return 4 * 1024;
    case VideoHardware::kCga: return 16 * 1024;
    default: return 32 * 1024;
  }
}

// The CRT status register as a function of how often it has been read: a
// model of the beam that repeats every 8 reads for a scan line (2 of them
// in the horizontal retrace) and every 2048 reads for a frame (the last 128
// in the vertical retrace).
constexpr int64_t kLineReads = 8, kLineRetraceReads = 2, kFrameReads = 2048, kFrameRetraceReads = 128;

}  // namespace

std::span<const AdapterModel> adapterModels() { return kModels; }

const AdapterModel* findAdapterModel(std::string_view name) {
  for (const AdapterModel& m : kModels)
    if (sameName(m.name, name)) return &m;
  return nullptr;
}

const AdapterModel& selectAdapterModel(const std::optional<std::string>& setting) {
  if (setting)
    if (const AdapterModel* m = findAdapterModel(*setting)) return *m;
  return kModels[0];
}

TextVideo::TextVideo(BiosDataArea& area, const AdapterModel& model)
    : area_(area),
      model_(model),
      memory_(memoryBytes(model.hardware), 0),
      memoryBase_(static_cast<uint32_t>(textSegment()) << 4) {
  setTextMode();
}

int TextVideo::pageCount() const { return static_cast<int>(memory_.size() / kPageBytes); }

bool TextVideo::mapped(uint32_t linear) const { return linear >= memoryBase_ && linear - memoryBase_ < memory_.size(); }

void TextVideo::noteAccess() {
  if (model_.hardware != VideoHardware::kCga) return;
  if (!inRetrace_) ++snowyAccesses_;
  inRetrace_ = false;
}

uint8_t TextVideo::readMemory(uint16_t segment, uint16_t offset) {
  const uint32_t linear = ((static_cast<uint32_t>(segment) << 4) + offset) & 0xFFFFF;
  if (!mapped(linear)) return 0xFF;
  noteAccess();
  return memory_[linear - memoryBase_];
}

void TextVideo::writeMemory(uint16_t segment, uint16_t offset, uint8_t value) {
  const uint32_t linear = ((static_cast<uint32_t>(segment) << 4) + offset) & 0xFFFFF;
  if (!mapped(linear)) return;
  noteAccess();
  memory_[linear - memoryBase_] = value;
}

uint8_t TextVideo::readPort(uint16_t port) {
  const uint16_t own = model_.monoController ? kMonoStatusPort : kColorStatusPort;
  if (port != own) return 0xFF;
  const int64_t n = statusReads_++;
  const bool verticalRetrace = n % kFrameReads >= kFrameReads - kFrameRetraceReads;
  const bool horizontalRetrace = n % kLineReads >= kLineReads - kLineRetraceReads;
  // Bit 0: display disabled (a retrace), bit 3: vertical retrace. Bit 7 is
  // steady except on a Hercules card, where it follows the vertical sync.
  uint8_t value = 0xF0;
  if (horizontalRetrace || verticalRetrace) value |= 0x01;
  if (verticalRetrace) value |= 0x08;
  if (model_.hardware == VideoHardware::kHercules && verticalRetrace) value &= 0x7F;
  inRetrace_ = (value & 0x01) != 0;
  return value;
}

void TextVideo::setTextMode() {
  const bool colorBios = model_.hardware == VideoHardware::kEga || model_.hardware == VideoHardware::kVga ||
                         model_.hardware == VideoHardware::kMcga;
  for (size_t i = 0; i < memory_.size(); i += 2) {
    memory_[i] = ' ';
    memory_[i + 1] = kBlankAttribute;
  }
  area_.writeByte(kVideoMode, model_.monoController ? 7 : 3);
  area_.writeWord(bda::kScreenColumns, kTextColumns);
  area_.writeWord(bda::kPageSize, kPageBytes);
  area_.writeWord(kPageOffset, 0);
  for (uint16_t page = 0; page < 8; ++page) area_.writeWord(static_cast<uint16_t>(bda::kCursorPositions + 2 * page), 0);
  area_.writeWord(bda::kCursorShape, model_.monoController ? 0x0B0C : 0x0607);
  area_.writeByte(bda::kActivePage, 0);
  area_.writeWord(bda::kCrtcPort, model_.monoController ? 0x3B4 : 0x3D4);
  // The row count exists from the EGA BIOS on; older BIOSes leave it 0.
  area_.writeByte(bda::kRows, colorBios ? kTextRows - 1 : 0);
}

void TextVideo::setCursorShape(uint8_t startLine, uint8_t endLine) {
  area_.writeWord(bda::kCursorShape, static_cast<uint16_t>(startLine << 8 | endLine));
}

void TextVideo::setCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
  if (page >= 8) return;
  area_.writeWord(static_cast<uint16_t>(bda::kCursorPositions + 2 * page), static_cast<uint16_t>(row << 8 | column));
}

TextVideo::CursorInfo TextVideo::cursor(uint8_t page) const {
  CursorInfo c;
  const uint16_t shape = area_.readWord(bda::kCursorShape);
  c.startLine = static_cast<uint8_t>(shape >> 8);
  c.endLine = static_cast<uint8_t>(shape & 0xFF);
  if (page < 8) {
    const uint16_t position = area_.readWord(static_cast<uint16_t>(bda::kCursorPositions + 2 * page));
    c.row = static_cast<uint8_t>(position >> 8);
    c.column = static_cast<uint8_t>(position & 0xFF);
  }
  return c;
}

void TextVideo::setActivePage(uint8_t page) {
  if (page >= pageCount()) return;
  area_.writeByte(bda::kActivePage, page);
  area_.writeWord(kPageOffset, static_cast<uint16_t>(page * area_.readWord(bda::kPageSize)));
}

TextVideo::ModeInfo TextVideo::videoMode() const {
  return {area_.readByte(kVideoMode), static_cast<uint8_t>(area_.readWord(bda::kScreenColumns)),
          area_.readByte(bda::kActivePage)};
}

std::optional<TextVideo::DisplayCombination> TextVideo::displayCombination() const {
  if (model_.hardware != VideoHardware::kVga && model_.hardware != VideoHardware::kMcga) return std::nullopt;
  return DisplayCombination{model_.displayCode, 0};
}

std::optional<TextVideo::EgaInformation> TextVideo::egaInformation() const {
  if (model_.hardware != VideoHardware::kEga && model_.hardware != VideoHardware::kVga) return std::nullopt;
  EgaInformation info;
  info.monochromeMode = model_.monoController ? 1 : 0;
  info.memory = 3;
  info.switches = model_.egaSwitches;
  return info;
}

TextVideo::Cell TextVideo::displayedCell(int row, int column) const {
  const uint32_t columns = area_.readWord(bda::kScreenColumns);
  const uint32_t offset =
      area_.readWord(kPageOffset) + 2 * (static_cast<uint32_t>(row) * columns + static_cast<uint32_t>(column));
  if (offset + 1 >= memory_.size()) return {0xFF, 0xFF};
  return {memory_[offset], memory_[offset + 1]};
}

}  // namespace platform
