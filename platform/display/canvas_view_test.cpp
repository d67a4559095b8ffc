#include "platform/display/canvas_view.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace platform {

void PrintTo(const CanvasTerminalView::Cell& cell, std::ostream* os) {
  *os << "\"" << cell.glyph << "\" in " << int{cell.foreground} << " on " << int{cell.background};
}

namespace {

using Cell = CanvasTerminalView::Cell;
constexpr uint8_t kBlue = 1, kRed = 4, kDarkGrey = 8, kLightCyan = 11, kLightRed = 12, kWhite = 15;

// A terminal of 80 x 25 cells that understands what the view sends: cursor
// positions, 256-colour SGR and UTF-8 text. Colours are kept as the view's
// EGA numbers by mapping the 256-colour indices back.
class MiniTerminal {
 public:
  MiniTerminal() : cells_(80 * 25) {}

  void feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      if (bytes[i] == '\x1b') {
        const size_t end = bytes.find_first_of("HmlhJK", i + 2);
        ASSERT_NE(end, std::string::npos);
        command(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
        continue;
      }
      const auto lead = static_cast<unsigned char>(bytes[i]);
      const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      ASSERT_LT(column_, 80) << "text past the right edge";
      cells_[static_cast<size_t>(row_ * 80 + column_)] = {bytes.substr(i, length), foreground_, background_};
      ++column_;
      i += length;
    }
  }
  const std::vector<Cell>& cells() const { return cells_; }
  int cursorJumps() const { return jumps_; }

 private:
  static uint8_t egaOf(int index) {
    for (uint8_t c = 0; c < 16; ++c)
      if (CanvasTerminalView::terminalColorIndex(c) == index) return c;
    ADD_FAILURE() << "colour index " << index << " is no EGA colour";
    return 0;
  }
  void command(const std::string& parameters, char final) {
    if (final == 'H') {
      ++jumps_;
      const size_t semicolon = parameters.find(';');
      row_ = std::stoi(parameters.substr(0, semicolon)) - 1;
      column_ = std::stoi(parameters.substr(semicolon + 1)) - 1;
    } else if (final == 'm') {
      std::vector<int> p;
      for (size_t start = 0; start <= parameters.size();) {
        const size_t end = std::min(parameters.find(';', start), parameters.size());
        p.push_back(end > start ? std::stoi(parameters.substr(start, end - start)) : 0);
        start = end + 1;
      }
      for (size_t k = 0; k < p.size(); ++k) {
        if (p[k] == 0) foreground_ = background_ = CanvasTerminalView::kTerminalDefault;
        else if (p[k] == 39) foreground_ = CanvasTerminalView::kTerminalDefault;
        else if (p[k] == 49) background_ = CanvasTerminalView::kTerminalDefault;
        else if ((p[k] == 38 || p[k] == 48) && k + 2 < p.size() && p[k + 1] == 5) {
          (p[k] == 38 ? foreground_ : background_) = egaOf(p[k + 2]);
          k += 2;
        } else {
          ADD_FAILURE() << "unexpected SGR " << p[k];
        }
      }
    }
  }

  std::vector<Cell> cells_;
  int row_ = 0, column_ = 0, jumps_ = 0;
  uint8_t foreground_ = CanvasTerminalView::kTerminalDefault, background_ = CanvasTerminalView::kTerminalDefault;
};

class CanvasViewTest : public ::testing::Test {
 protected:
  void SetUp() override { canvas.setGraphicsMode(kBlue); }

  Cell cellAt(int row, int column) const { return view->cells()[static_cast<size_t>((row - 1) * 80 + column - 1)]; }
  // The rows and columns of one text row as glyphs, for reading failures.
  std::string glyphRow(int row) const {
    std::string s;
    for (int column = 1; column <= 80; ++column) s += cellAt(row, column).glyph;
    return s;
  }

  // The frames and headings of the status screen.
  void drawFrames() {
    canvas.box(14, 48, 300, 118, kLightRed);
    canvas.box(14, 132, 300, 198, kLightRed);
    canvas.box(14, 275, 625, 330, kLightRed);
    canvas.box(14, 216, 300, 268, kLightRed);
    canvas.box(364, 48, 625, 130, kLightRed);
    canvas.setTextColor(kWhite);
    canvas.locate(10, 14);
    canvas.print("[Output Data]");
    canvas.locate(12, 4);
    canvas.print("Image size  8.00\" X 10.00\"");
  }

  // The graph box with one ink line from (502, 262) to (622, 142).
  void drawGraph(uint8_t ink) {
    canvas.fillBox(500, 140, 624, 264, kDarkGrey);
    canvas.box(501, 141, 623, 263, kRed);
    canvas.line(502, 262, 622, 142, ink);
  }

  Canvas canvas;
  std::unique_ptr<CanvasTerminalView> view = std::make_unique<CanvasTerminalView>(canvas);
};

TEST_F(CanvasViewTest, FramesBecomeBoxCharactersAroundTheirHeadings) {
  drawFrames();
  const Cell frame{"", kLightRed, kBlue};
  auto line = [&](const char* glyph) { return Cell{glyph, frame.foreground, frame.background}; };
  struct Case {
    int row, column;
    Cell cell;
  };
  const Case cases[] = {
      {10, 1, {" ", kBlue, kBlue}},
      {10, 2, line("┌")},
      {10, 3, line("─")},
      {10, 13, line("─")},  // the top edge runs up to the heading...
      {10, 14, {"[", kWhite, kBlue}},
      {10, 26, {"]", kWhite, kBlue}},
      {10, 27, line("─")},  // ...and on after it
      {10, 38, line("┐")},
      {10, 39, {" ", kBlue, kBlue}},
      {11, 2, line("│")},
      {12, 2, line("│")},
      {12, 4, {"I", kWhite, kBlue}},
      {12, 16, {"8", kWhite, kBlue}},
      {12, 20, {"\"", kWhite, kBlue}},
      {12, 30, {" ", kBlue, kBlue}},
      {14, 38, line("│")},
      {15, 2, line("└")},
      {15, 20, line("─")},
      {15, 38, line("┘")},
      // The bottom of the processing frame and the top of the message band
      // share text row 20.
      {20, 2, line("├")},
      {20, 20, line("─")},
      {20, 38, line("┴")},
      {20, 60, line("─")},
      {20, 79, line("┐")},
      {24, 79, line("┘")},
      // The options frame's bottom edge (y 130) and the output frame's top
      // edge (y 132) are both in row 10, in different columns.
      {10, 46, line("└")},
      {10, 79, line("┘")},
      {4, 46, line("┌")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cellAt(c.row, c.column), c.cell) << "row " << c.row << " column " << c.column << ": " << glyphRow(c.row);
}

TEST_F(CanvasViewTest, TextBesideALineIsNoBranchOfIt) {
  // A line in the last pixel column of column 2, and a letter in column 3
  // whose glyph has ink in its first pixel column.
  canvas.line(15, 28, 15, 97, kLightRed);
  canvas.locate(4, 3);
  canvas.print("M");
  ASSERT_NE(canvas.pixel(0, 16, 48), 0);
  EXPECT_EQ(cellAt(4, 2), (Cell{"│", kLightRed, kBlue}));
}

TEST_F(CanvasViewTest, TheGraphIsDrawnInBrailleDots) {
  drawGraph(kLightCyan);
  struct Case {
    int row, column;
    Cell cell;
  };
  const Case cases[] = {
      // Inside: the box's grey is the paper, the ink line the dots. At
      // x 552..559 the line runs through y 212..205: dots 7, 8 and 6.
      {15, 70, {"⣠", kLightCyan, kDarkGrey}},
      {17, 70, {" ", kDarkGrey, kDarkGrey}},
      // The top row holds the red outline one pixel below the box's edge.
      {11, 70, {"⠉", kRed, kDarkGrey}},
      // The box begins in the right half of column 63 and ends with one
      // pixel column in column 79, on the blue background.
      {15, 63, {"⢸", kDarkGrey, kBlue}},
      {15, 79, {"⡇", kDarkGrey, kBlue}},
      {15, 62, {" ", kBlue, kBlue}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cellAt(c.row, c.column), c.cell) << "row " << c.row << " column " << c.column << ": " << glyphRow(c.row);

  // The black ink is drawn in colour 0 and shows in the background colour.
  canvas.clear();
  drawGraph(0);
  EXPECT_EQ(cellAt(15, 70), (Cell{"⣠", kBlue, kDarkGrey}));
}

TEST_F(CanvasViewTest, UpdatesDrawWhatTheCellsSayAndOnlyWhatChanged) {
  drawFrames();
  drawGraph(kLightCyan);
  MiniTerminal terminal;
  const std::string first = view->update(true);
  terminal.feed(first);
  EXPECT_EQ(terminal.cells(), view->cells());
  EXPECT_NE(first.find("\x1b[?25l"), std::string::npos);  // no cursor on the graphics screen

  EXPECT_EQ(view->update(false), "");
  canvas.locate(12, 4);  // moving the cursor changes nothing on the screen
  EXPECT_EQ(view->update(false), "");

  canvas.locate(18, 4);
  canvas.print("Scanline Number  : 5 ");
  canvas.line(502, 142, 622, 262, 13);
  const std::string second = view->update(false);
  const int jumpsBefore = terminal.cursorJumps();
  terminal.feed(second);
  EXPECT_EQ(terminal.cells(), view->cells());
  // One cursor jump for the read-out, a few for the curve's cells.
  EXPECT_GE(terminal.cursorJumps() - jumpsBefore, 2);
  EXPECT_LE(terminal.cursorJumps() - jumpsBefore, 10);
  EXPECT_LT(second.size(), first.size() / 4);

  // Redrawing the same text is no change.
  canvas.locate(18, 4);
  canvas.print("Scanline Number  : 5 ");
  EXPECT_EQ(view->update(false), "");
  // A full redraw draws everything again.
  MiniTerminal fresh;
  fresh.feed(view->update(true));
  EXPECT_EQ(fresh.cells(), view->cells());
}

TEST_F(CanvasViewTest, TheSecondPageAndTextModeShowTheirOwnScreens) {
  drawFrames();
  MiniTerminal terminal;
  terminal.feed(view->update(true));

  canvas.setActivePage(1);
  canvas.setVisualPage(1);
  terminal.feed(view->update(false));
  for (const Cell& cell : terminal.cells()) ASSERT_EQ(cell, (Cell{" ", kBlue, kBlue}));

  canvas.printMessage(" Korvo Ver 1.52");
  terminal.feed(view->update(false));
  EXPECT_EQ(terminal.cells()[1].glyph, "K");

  canvas.setTextMode();
  const std::string out = view->update(false);
  terminal.feed(out);
  for (const Cell& cell : terminal.cells()) ASSERT_EQ(cell, Cell{});
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
}

TEST_F(CanvasViewTest, MessagesBecomePlainLines) {
  canvas.printMessage("   Errcode 7: File not found");
  canvas.print("Initializing Tables.........");  // not a message
  canvas.printMessage("   Tag Data             Tag Descriptions\r ID   Tp ln       data     \r");
  canvas.printMessage("Caf\x82");
  EXPECT_EQ(view->takePlainLines(),
            (std::vector<std::string>{"   Errcode 7: File not found", "   Tag Data             Tag Descriptions",
                                      " ID   Tp ln       data     ", "", "Caf\x82"}));
  EXPECT_TRUE(view->takePlainLines().empty());

  view.reset();  // the sink goes with the view
  canvas.printMessage("after");
}

TEST(CanvasViewColors, EachEgaColourIsTheNearestOfTheTerminalPalette) {
  auto rgbOf = [](int index) {
    if (index >= 232) {
      const int v = 8 + 10 * (index - 232);
      return std::array<int, 3>{v, v, v};
    }
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    const int i = index - 16;
    return std::array<int, 3>{kLevels[i / 36], kLevels[i / 6 % 6], kLevels[i % 6]};
  };
  auto distance = [&](int index, const Rgb& ega) {
    const auto rgb = rgbOf(index);
    const int dr = rgb[0] - ega.red, dg = rgb[1] - ega.green, db = rgb[2] - ega.blue;
    return dr * dr + dg * dg + db * db;
  };
  for (uint8_t c = 0; c < 16; ++c) {
    const int chosen = CanvasTerminalView::terminalColorIndex(c);
    ASSERT_GE(chosen, 16);
    for (int other = 16; other < 256; ++other)
      EXPECT_LE(distance(chosen, kEgaColors[c]), distance(other, kEgaColors[c])) << "EGA colour " << int{c};
  }
}

}  // namespace
}  // namespace platform
