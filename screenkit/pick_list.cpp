#include "screenkit/pick_list.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/pc/keyboard.h"
#include "screenkit/mouse.h"
#include "screenkit/video.h"

namespace screenkit {
namespace {

using platform::key::kEscape;
constexpr uint16_t kDoubleClickTicks = 8;

class Grid {
 public:
  Grid(Toolkit& kit, std::span<const std::string> items, int count, const PickListLook& look)
      : kit_(kit),
        items_(items),
        count_(std::clamp<int>(count, 0, static_cast<int>(items.size()))),
        normal_(look.normal),
        highlight_(look.highlight),
        rows_(std::max<int>(look.rows, 1)),
        columns_(std::max<int>(look.columns, 1)),
        gap_(look.gap),
        row_(look.row),
        column_(look.column),
        width_(items.empty() ? 0 : static_cast<int>(items.front().size())),
        pageStart_(activePageStart(kit)) {}

  int count() const { return count_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int page() const { return rows_ * columns_; }
  int alignedTop(int top) const { return 1 + (std::max(top, 1) - 1) / rows_ * rows_; }

  void draw(int selection, int top) {
    mouseHide(kit_);
    const std::string blanks(static_cast<size_t>(width_), ' ');
    for (int k = 0; k < columns_; ++k) {
      for (int r = 0; r < rows_; ++r) {
        // Items run down each grid column first: top 13, 12 rows, k 1 and r 5 give item 30.
        const int item = top + k * rows_ + r;
        const uint16_t offset = cellOffset(kit_, pageStart_, static_cast<int16_t>(row_ + r),
                                           static_cast<int16_t>(column_ + k * (width_ + gap_)));
        if (item >= 1 && item <= count_) {
          writeVideoText(kit_, offset, items_[static_cast<size_t>(item - 1)], item == selection ? highlight_ : normal_);
        } else {
          writeVideoText(kit_, offset, blanks, normal_);
        }
      }
    }
    mouseShow(kit_);
  }

  // The item whose cell holds the screen cell (the last item for a cell
  // after it); none outside the item cells.
  std::optional<int> itemAt(MouseCell cell, int top) const {
    const int r = cell.row - row_;
    if (r < 0 || r >= rows_ || count_ < 1) return std::nullopt;
    for (int k = 0; k < columns_; ++k) {
      const int start = column_ + k * (width_ + gap_);
      // For a grid at (10, 8) with width 12, gap 5 and 12 rows, cell (12, 30) is r 2 in the column
      // starting at 25, so top 1 gives item 1 + 12 + 2 = 15.
      if (cell.column >= start && cell.column < start + width_) return std::min(top + k * rows_ + r, count_);
    }
    return std::nullopt;
  }

 private:
  Toolkit& kit_;
  std::span<const std::string> items_;
  int count_;
  uint8_t normal_, highlight_;
  int rows_, columns_, gap_, row_, column_, width_;
  uint16_t pageStart_;
};

// The count is 16 bits wide and wraps, so callers compare differences: 3 read after 0xFFFE is 5
// ticks later.
uint16_t tickWord(Toolkit& kit) {
  kit.machine.ticks();
  return kit.machine.biosData().readWord(platform::bda::kTimerTicks);
}

// The double click: two left presses on items less than 8 timer ticks
// apart, the button let go between them; the opening counts as a press.
// While the button stays down, further readings change no times. The time
// of the last release is the toolkit's, carried from one list to the next.
class ClickClock {
 public:
  explicit ClickClock(Toolkit& kit) : kit_(kit), lastClick_(tickWord(kit)) {}

  // A left press on an item; true when it makes a double click.
  bool press() {
    if (!kit_.lastRelease || static_cast<int16_t>(*kit_.lastRelease - lastClick_) <= 0) return false;
    const uint16_t now = tickWord(kit_);
    const bool twice = static_cast<uint16_t>(now - lastClick_) < kDoubleClickTicks;
    lastClick_ = now;
    return twice;
  }
  // Any reading without the left button alone.
  void release() { kit_.lastRelease = tickWord(kit_); }

 private:
  Toolkit& kit_;
  uint16_t lastClick_;
};

// The list as a view: its state (the selection and the top item), how it is
// drawn, and what a key and a mouse reading do to it. A handler answers
// with the code that ends the list, or with nothing when the list goes on.
class PickListView {
 public:
  PickListView(Toolkit& kit, std::span<const std::string> items, int16_t count, const PickListLook& look,
               PickListState& state)
      : grid_(kit, items, count, look),
        clicks_(kit),
        cellSize_(mouseCellSize(kit)),
        state_(state),
        selection_(state.selection),
        top_(grid_.alignedTop(state.top)) {}

  void draw() {
    grid_.draw(selection_, top_);
    shownSelection_ = selection_;
    shownTop_ = top_;
  }
  bool changed() const { return selection_ != shownSelection_ || top_ != shownTop_; }
  int16_t selection() const { return static_cast<int16_t>(selection_); }
  // A double click ends the list once it has been drawn with its item.
  bool doubleClicked() const { return doubleClick_; }

  std::optional<int16_t> onKey(platform::Keystroke key) {
    if (key.character != 0) return key.character;
    switch (key.scan) {
      case platform::scan::kDown:
        if (selection_ < grid_.count()) {
          ++selection_;
          followDown();
        }
        return std::nullopt;
      case platform::scan::kUp:
        if (selection_ > 1) {
          --selection_;
          followUp();
        }
        return std::nullopt;
      case platform::scan::kLeft:
        if (selection_ > grid_.rows()) {
          selection_ -= grid_.rows();
          followUp();
        } else {
          selection_ = top_ = 1;
        }
        return std::nullopt;
      case platform::scan::kRight:
        if (grid_.count() >= 1) {
          selection_ = std::min(selection_ + grid_.rows(), grid_.count());
          followDown();
        }
        return std::nullopt;
      default: return static_cast<int16_t>(-key.scan);
    }
  }

  std::optional<int16_t> onMouse(const MouseReading& mouse) {
    turnWheel(mouse.wheel);
    const MouseCell cell = mouseCell(mouse, cellSize_);
    if (mouse.buttons != 1) {
      clicks_.release();
      if (mouse.buttons == 2 || mouse.buttons == 4)
        return clickedAt(cell, mouse.buttons == 2 ? kRightClick : kMiddleClick);
      return std::nullopt;
    }
    const auto hit = grid_.itemAt(cell, top_);
    if (!hit) return clickedAt(cell, kLeftClick);
    if (clicks_.press()) doubleClick_ = true;
    selection_ = *hit;
    followDown();
    return std::nullopt;
  }

  void finish(int16_t code) {
    state_.code = code;
    state_.selection = static_cast<int16_t>(selection_);
    state_.top = static_cast<int16_t>(top_);
  }

 private:
  // A notch of the wheel moves as an arrow does: a grid column in a list of
  // several (Left, Right), an item in a list of one (Up, Down).
  void turnWheel(int16_t notches) {
    const bool across = grid_.columns() > 1;
    const uint8_t scan = notches > 0 ? (across ? platform::scan::kRight : platform::scan::kDown)
                                     : (across ? platform::scan::kLeft : platform::scan::kUp);
    for (int i = 0; i < std::abs(notches); ++i) onKey({0, scan});
  }

  // The top follows the selection one grid column at a time.
  void followDown() {
    if (selection_ >= top_ + grid_.page()) top_ += grid_.rows();
  }
  void followUp() {
    if (selection_ < top_) top_ -= grid_.rows();
  }
  int16_t clickedAt(MouseCell cell, int16_t code) {
    state_.row = cell.row;
    state_.column = cell.column;
    return code;
  }

  Grid grid_;
  ClickClock clicks_;
  MouseCellSize cellSize_;
  PickListState& state_;
  int selection_, top_;
  int shownSelection_ = 0, shownTop_ = 0;
  bool doubleClick_ = false;
};

}  // namespace

void pickList(Toolkit& kit, std::span<const std::string> items, int16_t count, const PickListLook& look,
              PickListState& state, const std::function<void(int16_t selection)>& shown) {
  detectVideo(kit);
  PickListView view(kit, items, count, look, state);
  const auto draw = [&] {
    view.draw();
    if (shown) shown(view.selection());
  };
  draw();
  kit.machine.console().refresh(true);
  for (;;) {
    if (view.doubleClicked()) return view.finish(kDoubleClick);
    kit.machine.idle();  // what has arrived first, so each reading is current
    std::optional<int16_t> end;
    if (const auto key = kit.machine.keyboard().pop()) {
      end = view.onKey(*key);
    } else if (kit.mousePresent) {
      end = view.onMouse(mouseState(kit));
    }
    if (end) return view.finish(*end);
    if (view.changed()) {
      draw();
    } else if (!view.doubleClicked() && kit.machine.keyboard().count() == 0 && kit.machine.console().inputAtEnd()) {
      return view.finish(kEscape);
    }
  }
}

}  // namespace screenkit
