#pragma once
// The terminal's picture of text video memory: the displayed page's 80 x 25
// cells in code page 437 glyphs and their colours, the mouse pointer while
// the driver shows it, and the hardware cursor as the terminal cursor.
#include <array>
#include <cstdint>
#include <string>

#include "platform/display/text_video.h"
#include "platform/pc/console.h"

namespace platform {

class TextVideoView final : public TerminalView {
 public:
  // mouse: the INT 33h state whose pointer is drawn while shown; may be null.
  TextVideoView(const TextVideo& video, const MouseState* mouse) : video_(video), mouse_(mouse) {}

  // Only the cells that changed since the last call are written (all of
  // them the first time or when full is set); the cursor's place, shape
  // (a block for a tall cursor, a bar under the cell for a low one) and
  // visibility follow the hardware cursor.
  std::string update(bool full) override;

  // The terminal colours of an attribute, as a select-graphic-rendition
  // sequence: the 16 colours on a colour display, grey levels on a
  // monochrome monitor in a colour mode, and the monochrome adapter's
  // underline, bright, reverse and invisible on the monochrome controller.
  std::string styleOf(uint8_t attribute) const;

 private:
  struct Shown {
    uint8_t character = 0, attribute = 0;
    bool drawn = false;
    bool operator==(const Shown& other) const {
      return drawn == other.drawn && character == other.character && attribute == other.attribute;
    }
  };
  struct CursorShown {
    bool visible = false, block = false;
    int row = -1, column = -1;
  };
  // The cell as the monitor shows it: memory with the mouse pointer on top.
  Shown effectiveCell(int row, int column) const;
  CursorShown hardwareCursor() const;
  Shown& shownAt(int row, int column) { return shown_[static_cast<size_t>(row)][static_cast<size_t>(column)]; }

  const TextVideo& video_;
  const MouseState* mouse_;
  std::array<std::array<Shown, kTextColumns>, kTextRows> shown_{};
  CursorShown cursorShown_;
  bool anythingShown_ = false;
};

}  // namespace platform
