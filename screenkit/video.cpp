/*
 * Finds out which display adapter is present and draws in text memory through byte writes that
 * wait for the retrace where needed. The drawing routines turn a row and column into a byte
 * offset, and their writes end in writeVideoByte, which runs the detection if it has not happened
 * yet. The result stays in the toolkit's video state and decides the segment and whether to wait.
 * Area routines address the first page, while the cursor routines ask the BIOS for the active one.
 */
#include "screenkit/video.h"

#include <array>

namespace screenkit {
namespace {

constexpr uint8_t kMonoControllerLow = 0xB4;  // low byte of CRT controller port 3B4h
constexpr uint16_t kHerculesStatusPort = 0x3BA, kCgaStatusPort = 0x3DA;
constexpr int kHerculesReads = 32768;
constexpr uint8_t kVgaMonoDisplay = 0x07, kVgaColorDisplay = 0x08, kMcgaMonoDisplay = 0x0B;
// A status port that never changes must not hang the screen.
constexpr int kRetraceReadLimit = 65536;

// The six pieces of a frame: horizontal, vertical, top left, top right,
// bottom left, bottom right.
struct FramePieces {
  // The style table fills these by position, so the order of the fields must match its rows.
  uint8_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
};
constexpr std::array<FramePieces, 4> kFrameStyles = {{
    {196, 179, 218, 191, 192, 217},
    {205, 186, 201, 187, 200, 188},
    {205, 179, 213, 184, 212, 190},
    {196, 186, 214, 183, 211, 189},
}};

// The BIOS keeps the port of the CRT controller, 3B4h or 3D4h, with the low byte first, so one
// byte is enough to tell them apart.
bool onMonochromeController(Toolkit& kit) {
  return kit.machine.biosData().readByte(platform::bda::kCrtcPort) == kMonoControllerLow;
}

// Bit 7 of this port changes on a Hercules card and stays still on a plain monochrome adapter. The
// first change ends the loop; a still bit costs all the reads.
bool herculesStatusMoves(Toolkit& kit) {
  const uint8_t first = kit.video.readPort(kHerculesStatusPort) & 0x80;
  for (int i = 0; i < kHerculesReads; ++i)
    if ((kit.video.readPort(kHerculesStatusPort) & 0x80) != first) return true;
  return false;
}

// The order of the questions matters. A VGA also answers the EGA call, so the display combination
// is asked first, and only what neither call settles falls through to monochrome, CGA or MCGA.
VideoAdapter findAdapter(Toolkit& kit) {
  const bool mono = onMonochromeController(kit);
  if (mono && herculesStatusMoves(kit)) return VideoAdapter::kHercules;
  if (const auto combination = kit.video.displayCombination()) {
    if (combination->activeDisplay == kVgaMonoDisplay)
      return mono ? VideoAdapter::kVgaMono : VideoAdapter::kVgaMonoOnColor;
    if (combination->activeDisplay == kVgaColorDisplay) return mono ? VideoAdapter::kVgaMono : VideoAdapter::kVgaColor;
  }
  if (const auto ega = kit.video.egaInformation()) {
    const bool colorMode = ega->monochromeMode == 0;
    // Both bits must be set: switches 0x07 pass the test, 0x09 do not.
    if ((ega->switches & 0x06) == 0x06) {
      if (colorMode) return VideoAdapter::kEga200Lines;
      // in the monochrome mode it is taken as a monochrome adapter below
    } else {
      return colorMode ? VideoAdapter::kEgaColor : VideoAdapter::kEgaMono;
    }
  }
  if (mono) return VideoAdapter::kMonochrome;
  const auto combination = kit.video.displayCombination();
  // On a colour controller with neither EGA information nor a display combination, only the CGA
  // remains.
  if (!combination) return VideoAdapter::kCga;
  return combination->activeDisplay == kMcgaMonoDisplay ? VideoAdapter::kMcgaMono : VideoAdapter::kMcgaColor;
}

void waitForRetrace(Toolkit& kit) {
  // Port 0 marks an adapter that needs no waiting, so the other adapters leave here at once.
  const uint16_t port = kit.videoState.retracePort;
  if (port == 0) return;
  // Let a retrace that is under way pass, then catch the start of the next
  // one (interrupts would be off for this wait and the access).
  for (int n = 0; n < kRetraceReadLimit && (kit.video.readPort(port) & 0x01); ++n) {
  }
  for (int n = 0; n < kRetraceReadLimit && !(kit.video.readPort(port) & 0x01); ++n) {
  }
}

// A cell is two bytes, the character at the even offset and its attribute after it. Each byte is
// written separately and so gets its own retrace wait.
void writeCell(Toolkit& kit, uint16_t offset, uint8_t character, uint8_t attribute) {
  writeVideoByte(kit, offset, character);
  if (attribute != kKeepAttribute) writeVideoByte(kit, static_cast<uint16_t>(offset + 1), attribute);
}

// Calls f(offset) for every cell of the rectangle on the first page.
template <typename F>
void forEachCell(Toolkit& kit, Box box, F f) {
  // Both ends are included, and a box whose bottom is above its top or whose right is before its
  // left visits no cell.
  const auto [top, left, bottom, right] = box;
  detectVideo(kit);
  for (int16_t row = top; row <= bottom; ++row)
    for (int16_t column = left; column <= right; ++column) f(cellOffset(kit, 0, row, column));
}

}  // namespace

void detectVideo(Toolkit& kit) {
  // A known adapter code doubles as the mark that detection is done. findAdapter never returns
  // kUnknown, so the work happens once per toolkit.
  if (kit.videoState.adapter != VideoAdapter::kUnknown) return;
  kit.videoState.textSegment = onMonochromeController(kit) ? platform::kMonoSegment : platform::kColorSegment;
  kit.videoState.adapter = findAdapter(kit);
  kit.videoState.retracePort = kit.videoState.adapter == VideoAdapter::kCga ? kCgaStatusPort : 0;
}

// Asked anew at each call rather than stored, so offsets follow a change of video mode.
int16_t screenColumns(Toolkit& kit) { return kit.video.videoMode().columns; }

uint8_t activePage(Toolkit& kit) { return kit.video.videoMode().activePage; }

// With a BIOS page size of 4096, page 1 starts at offset 4096.
uint16_t activePageStart(Toolkit& kit) {
  return static_cast<uint16_t>(activePage(kit) * kit.machine.biosData().readWord(platform::bda::kPageSize));
}

uint16_t cellOffset(Toolkit& kit, uint16_t pageStart, int16_t row, int16_t column) {
  // On 80 columns, row 2, column 3 is cell 82 and so offset 164 from the page start. A column past
  // the end runs on into the next row.
  const int cell = (row - 1) * screenColumns(kit) + (column - 1);
  return static_cast<uint16_t>(pageStart + 2 * cell);
}

uint8_t readVideoByte(Toolkit& kit, uint16_t offset) {
  detectVideo(kit);
  waitForRetrace(kit);
  return kit.video.readMemory(kit.videoState.textSegment, offset);
}

void writeVideoByte(Toolkit& kit, uint16_t offset, uint8_t value) {
  detectVideo(kit);
  waitForRetrace(kit);
  kit.video.writeMemory(kit.videoState.textSegment, offset, value);
}

void writeVideoText(Toolkit& kit, uint16_t offset, std::string_view text, uint8_t attribute) {
  for (char c : text) {
    writeCell(kit, offset, static_cast<uint8_t>(c), attribute);
    offset = static_cast<uint16_t>(offset + 2);
  }
}

void drawFrame(Toolkit& kit, Box box, int16_t style, uint8_t attribute) {
  // Plain names rather than a structured binding: clang 14, which builds
  // the fuzz targets, does not let the lambda below capture a binding.
  const int16_t top = box.top, left = box.left, bottom = box.bottom, right = box.right;
  detectVideo(kit);
  FramePieces p;
  // Styles 1 to 4 index the table from 0. Another value, such as 176, becomes the one character
  // used for all six pieces.
  if (style >= 1 && style <= 4) {
    p = kFrameStyles[static_cast<size_t>(style - 1)];
  } else {
    const auto c = static_cast<uint8_t>(style & 0xFF);
    p = {c, c, c, c, c, c};
  }
  // Draws a complete horizontal edge. The corners are written apart from the loop, which covers
  // only the columns strictly between them.
  auto edgeRow = [&](int16_t row, uint8_t leftCorner, uint8_t rightCorner) {
    writeCell(kit, cellOffset(kit, 0, row, left), leftCorner, attribute);
    for (int16_t column = static_cast<int16_t>(left + 1); column < right; ++column)
      writeCell(kit, cellOffset(kit, 0, row, column), p.horizontal, attribute);
    writeCell(kit, cellOffset(kit, 0, row, right), rightCorner, attribute);
  };
  edgeRow(top, p.topLeft, p.topRight);
  // Starts below the top edge and stops above the bottom one, so the sides never overwrite a
  // corner.
  for (int16_t row = static_cast<int16_t>(top + 1); row < bottom; ++row) {
    writeCell(kit, cellOffset(kit, 0, row, left), p.vertical, attribute);
    writeCell(kit, cellOffset(kit, 0, row, right), p.vertical, attribute);
  }
  edgeRow(bottom, p.bottomLeft, p.bottomRight);
}

void clearArea(Toolkit& kit, Box box, uint8_t attribute) { fillArea(kit, box, attribute, ' '); }

void fillArea(Toolkit& kit, Box box, uint8_t attribute, uint8_t character) {
  forEachCell(kit, box, [&](uint16_t offset) { writeCell(kit, offset, character, attribute); });
}

void setAreaAttribute(Toolkit& kit, Box box, uint8_t attribute) {
  // Needed here because the write below bypasses writeCell, and 255 would otherwise be stored as a
  // real attribute.
  if (attribute == kKeepAttribute) return;
  forEachCell(kit, box, [&](uint16_t offset) { writeVideoByte(kit, static_cast<uint16_t>(offset + 1), attribute); });
}

void printAtCursor(Toolkit& kit, std::string_view text, uint8_t attribute) {
  if (text.empty()) return;
  detectVideo(kit);
  const auto cursor = kit.video.cursor(activePage(kit));
  // The BIOS counts cursor positions from 0 and cellOffset from 1, so a cursor at (5, 18) gives
  // cell (6, 19).
  writeVideoText(kit, cellOffset(kit, 0, static_cast<int16_t>(cursor.row + 1), static_cast<int16_t>(cursor.column + 1)),
                 text, attribute);
}

void placeCursor(Toolkit& kit, int16_t row, int16_t column) {
  // Rows and columns must be at least 1: a 0 would become 255 in the conversion to a byte.
  kit.video.setCursorPosition(activePage(kit), static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
}

}  // namespace screenkit
