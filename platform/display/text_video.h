#pragma once
// Kgui's screen: a text-mode video adapter of the stand-in PC. Video memory
// at segment B000h or B800h with its pages, the INT 10h functions programs
// call, the values the video BIOS keeps in the BIOS data area, and the CRT
// status port, for each adapter and display that KORVO_VIDEO can choose.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/bios_data_area.h"

namespace platform {

enum class VideoHardware { kMda, kHercules, kCga, kEga, kMcga, kVga };

// One adapter with the display on it, in the text mode it boots into.
struct AdapterModel {
  std::string_view name;  // the KORVO_VIDEO value
  VideoHardware hardware;
  bool monoController;  // CRT controller at 3B4h: mode 7, memory at B000h
  bool monoDisplay;     // a monochrome monitor
  uint8_t displayCode;  // INT 10h 1A00h active display (VGA and MCGA only)
  uint8_t egaSwitches;  // configuration switches, INT 10h 12h/10h in CL (EGA, VGA)
};

// Every adapter KORVO_VIDEO can name; the first, "vga", is the default.
std::span<const AdapterModel> adapterModels();
// The adapter a KORVO_VIDEO value names (case aside); nullptr when none.
const AdapterModel* findAdapterModel(std::string_view name);
// The adapter for a KORVO_VIDEO setting: VGA colour when unset or unknown.
const AdapterModel& selectAdapterModel(const std::optional<std::string>& setting);

constexpr uint16_t kMonoSegment = 0xB000, kColorSegment = 0xB800;
constexpr uint16_t kMonoStatusPort = 0x3BA, kColorStatusPort = 0x3DA;
constexpr int kTextRows = 25, kTextColumns = 80;

class TextVideo {
 public:
  // Powers the adapter on: its 80 x 25 text mode is set and the BIOS data
  // area holds what its BIOS keeps there.
  TextVideo(BiosDataArea& area, const AdapterModel& model);

  const AdapterModel& model() const { return model_; }
  // Segment of the text mode's video memory (B000h on the monochrome controller).
  uint16_t textSegment() const { return model_.monoController ? kMonoSegment : kColorSegment; }
  int pageCount() const;

  // Video memory as the processor sees it: any segment:offset; bytes where
  // the adapter has no memory read as FFh and keep no writes.
  uint8_t readMemory(uint16_t segment, uint16_t offset);
  void writeMemory(uint16_t segment, uint16_t offset, uint8_t value);
  // IN from an I/O port: the CRT status port of the adapter (3BAh or 3DAh);
  // FFh from a port no card decodes.
  uint8_t readPort(uint16_t port);

  // INT 10h 00h with the adapter's 80 x 25 text mode (3, or 7 on the
  // monochrome controller): every page blank in attribute 07h, page 0
  // active, cursors at the top left, the default cursor shape.
  void setTextMode();
  // INT 10h 01h: cursor from scan line start to end (bit 5 of start hides it).
  void setCursorShape(uint8_t startLine, uint8_t endLine);
  // INT 10h 02h: row and column 0-based.
  void setCursorPosition(uint8_t page, uint8_t row, uint8_t column);
  struct CursorInfo {
    uint8_t row = 0, column = 0, startLine = 0, endLine = 0;
  };
  // INT 10h 03h.
  CursorInfo cursor(uint8_t page) const;
  // INT 10h 05h: a page the adapter does not have is refused.
  void setActivePage(uint8_t page);
  struct ModeInfo {
    uint8_t mode = 0, columns = 0, activePage = 0;
  };
  // INT 10h 0Fh.
  ModeInfo videoMode() const;
  struct DisplayCombination {
    uint8_t activeDisplay = 0, alternateDisplay = 0;
  };
  // INT 10h 1A00h: answered (AL = 1Ah) by VGA and MCGA only.
  std::optional<DisplayCombination> displayCombination() const;
  struct EgaInformation {
    uint8_t monochromeMode = 0;  // BH: 0 colour, 1 monochrome
    uint8_t memory = 0;          // BL: 0 to 3 for 64 to 256 KB
    uint8_t features = 0;        // CH
    uint8_t switches = 0;        // CL
  };
  // INT 10h 12h with BL = 10h: answered by EGA and VGA only.
  std::optional<EgaInformation> egaInformation() const;

  // What the monitor shows: a cell of the active page, row and column 0-based.
  struct Cell {
    uint8_t character = 0, attribute = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
  };
  Cell displayedCell(int row, int column) const;
  const BiosDataArea& biosData() const { return area_; }

  // For tests: status port reads so far, and video memory accesses on a CGA
  // that did not come right after the status port showed a retrace (the
  // ones that would show snow).
  int64_t statusReads() const { return statusReads_; }
  int64_t snowyAccesses() const { return snowyAccesses_; }

 private:
  bool mapped(uint32_t linear) const;
  void noteAccess();

  BiosDataArea& area_;
  const AdapterModel& model_;
  std::vector<uint8_t> memory_;  // the adapter's memory from its first segment on
  uint32_t memoryBase_ = 0;      // linear address of memory_[0]
  int64_t statusReads_ = 0;
  int64_t snowyAccesses_ = 0;
  bool inRetrace_ = false;  // the last status read showed a retrace, untouched since
};

}  // namespace platform
