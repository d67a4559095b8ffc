#pragma once
// The text screen: finding the video adapter, and frames, fills and text
// written straight into text video memory (waiting for the retrace on a
// CGA, so the screen shows no snow). Positions are (row, column), 1-based;
// these routines draw on the first video page. Attribute 255 leaves the
// attributes as they are: only characters are written.
#include <cstdint>
#include <string_view>

#include "screenkit/toolkit.h"

namespace screenkit {

constexpr uint8_t kKeepAttribute = 255;

// Fills the video state once (text segment, retrace port, adapter code);
// later calls do nothing.
void detectVideo(Toolkit& kit);

// The border of the rectangle in frame style 1 (single line), 2 (double),
// 3 (double across, single down), 4 (single across, double down); any other
// style draws all of it with the character of that code.
void drawFrame(Toolkit& kit, Box box, int16_t style, uint8_t attribute);
// Every cell of the rectangle a blank in the attribute.
void clearArea(Toolkit& kit, Box box, uint8_t attribute);
// Every cell of the rectangle the character in the attribute.
void fillArea(Toolkit& kit, Box box, uint8_t attribute, uint8_t character);
// Only the attribute bytes of the rectangle.
void setAreaAttribute(Toolkit& kit, Box box, uint8_t attribute);
// The text from the text cursor of the active page on, without moving the
// cursor and without cutting it at the end of the row.
void printAtCursor(Toolkit& kit, std::string_view text, uint8_t attribute);
// INT 10h 02h on the active page: the text cursor to (row, column), 1-based.
void placeCursor(Toolkit& kit, int16_t row, int16_t column);

// The pieces the editor and the pick list build on.
// INT 10h 0Fh: text columns and the active page.
int16_t screenColumns(Toolkit& kit);
uint8_t activePage(Toolkit& kit);
// Byte offset of the active page in the text segment (page x BIOS page size).
uint16_t activePageStart(Toolkit& kit);
// Offset of the cell (row, column) of a page whose start is given.
uint16_t cellOffset(Toolkit& kit, uint16_t pageStart, int16_t row, int16_t column);
// One byte of the text segment, read or written with retrace waiting when
// the adapter needs it.
uint8_t readVideoByte(Toolkit& kit, uint16_t offset);
void writeVideoByte(Toolkit& kit, uint16_t offset, uint8_t value);
// A run of characters from a cell offset on, in the attribute (255: characters only).
void writeVideoText(Toolkit& kit, uint16_t offset, std::string_view text, uint8_t attribute);

}  // namespace screenkit
