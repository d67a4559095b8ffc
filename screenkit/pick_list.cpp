#include "screenkit/pick_list.h"

#include <algorithm>
#include <optional>

#include "screenkit/mouse.h"
#include "screenkit/video.h"

namespace screenkit {
namespace {

constexpr uint8_t kEscape = 27;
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
  int page() const { return rows_ * columns_; }
  int alignedTop(int top) const { return 1 + (std::max(top, 1) - 1) / rows_ * rows_; }

  void draw(int selection, int top) {
    mouseHide(kit_);
    const std::string blanks(static_cast<size_t>(width_), ' ');
    for (int k = 0; k < columns_; ++k) {
      for (int r = 0; r < rows_; ++r) {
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

uint16_t tickWord(Toolkit& kit) {
  kit.machine.ticks();
  return kit.machine.biosData().readWord(platform::bda::kTimerTicks);
}

}  // namespace

void pickList(Toolkit& kit, std::span<const std::string> items, int16_t count, const PickListLook& look,
              PickListState& state) {
  detectVideo(kit);
  Grid grid(kit, items, count, look);
  const MouseCellSize cellSize = mouseCellSize(kit);
  uint16_t lastClick = tickWord(kit);
  bool doubleClick = false;
  int sel = state.selection;
  int first = grid.alignedTop(state.top);

  // The top follows the selection one grid column at a time.
  auto followDown = [&] {
    if (sel >= first + grid.page()) first += grid.rows();
  };
  auto followUp = [&] {
    if (sel < first) first -= grid.rows();
  };
  auto finish = [&](int16_t exitCode) {
    state.code = exitCode;
    state.selection = static_cast<int16_t>(sel);
    state.top = static_cast<int16_t>(first);
  };

  grid.draw(sel, first);
  kit.machine.console().refresh(true);
  for (;;) {
    if (doubleClick) return finish(kDoubleClick);
    kit.machine.idle();  // what has arrived first, so each reading is current
    const int shownSelection = sel, shownTop = first;
    if (const auto key = kit.machine.keyboard().pop()) {
      if (key->character != 0) return finish(key->character);
      switch (key->scan) {
        case platform::scan::kDown:
          if (sel < grid.count()) {
            ++sel;
            followDown();
          }
          break;
        case platform::scan::kUp:
          if (sel > 1) {
            --sel;
            followUp();
          }
          break;
        case platform::scan::kLeft:
          if (sel > grid.rows()) {
            sel -= grid.rows();
            followUp();
          } else {
            sel = 1;
            first = 1;
          }
          break;
        case platform::scan::kRight:
          if (grid.count() >= 1) {
            sel = std::min(sel + grid.rows(), grid.count());
            followDown();
          }
          break;
        default: return finish(static_cast<int16_t>(-key->scan));
      }
    } else if (kit.mousePresent) {
      const MouseReading mouse = mouseState(kit);
      const MouseCell cell = mouseCell(mouse, cellSize);
      if (mouse.buttons == 1) {
        const auto hit = grid.itemAt(cell, first);
        if (!hit) {
          state.row = cell.row;
          state.column = cell.column;
          return finish(kLeftClick);
        }
        // A new click only when the button went up since the last one.
        if (kit.lastRelease && static_cast<int16_t>(*kit.lastRelease - lastClick) > 0) {
          const uint16_t now = tickWord(kit);
          if (static_cast<uint16_t>(now - lastClick) < kDoubleClickTicks) doubleClick = true;
          lastClick = now;
        }
        sel = *hit;
        followDown();
      } else {
        kit.lastRelease = tickWord(kit);
        if (mouse.buttons == 2 || mouse.buttons == 4) {
          state.row = cell.row;
          state.column = cell.column;
          return finish(mouse.buttons == 2 ? kRightClick : kMiddleClick);
        }
      }
    }
    if (sel != shownSelection || first != shownTop) {
      grid.draw(sel, first);
    } else if (!doubleClick && kit.machine.keyboard().count() == 0 && kit.machine.console().inputAtEnd()) {
      return finish(kEscape);
    }
  }
}

}  // namespace screenkit
