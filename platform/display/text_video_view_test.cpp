/*
 * Judges the view by the screen it produces, not by its raw escape sequences. A test puts cells
 * into video memory, update() turns the differences into terminal output, and Terminal::feed()
 * plays that output onto a 25 x 80 grid that the test inspects. The grid, cursor and style persist
 * between feeds, as on a real terminal, because the view sends only what differs from its last
 * update. Output that is not empty therefore has to be fed before a later update is judged.
 */
#include "platform/display/text_video_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// A terminal of 25 x 80 cells that understands what the view writes: cursor
// moves, graphic renditions, cursor shape and visibility, UTF-8 text. It
// counts the cells written so tests see what an update redraws.
struct Terminal {
  // The style is the whole parameter text of the graphic rendition in force when the glyph
  // arrived, such as "0;37;40".
  struct Cell {
    std::string glyph = " ", style;
  };
  std::vector<std::vector<Cell>> cells = std::vector<std::vector<Cell>>(25, std::vector<Cell>(80));
  int row = 0, column = 0;
  std::string style;
  bool cursorVisible = true;
  // Stays 0 until a shape sequence arrives.
  int cursorShape = 0;
  int written = 0, moves = 0;

  // The two counters restart with each call, so they describe one update. A failed ASSERT returns
  // from here at once and leaves the rest of the output unplayed.
  void feed(const std::string& s) {
    written = moves = 0;
    for (size_t i = 0; i < s.size();) {
      if (s[i] == '\x1b') {
        ASSERT_EQ(s[i + 1], '[') << "only CSI sequences expected";
        // A CSI sequence runs up to its final byte, in the range 40h to 7Eh; what lies between is
        // the parameters. "\x1b[3;11H" gives "3;11" and 'H'.
        size_t j = i + 2;
        while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
        ASSERT_LT(j, s.size());
        const std::string params = s.substr(i + 2, j - i - 2);
        const char final = s[j];
        if (final == 'H') {
          const size_t semi = params.find(';');
          // Terminal positions count from 1, the grid from 0.
          row = std::stoi(params.substr(0, semi)) - 1;
          column = std::stoi(params.substr(semi + 1)) - 1;
          ++moves;
        } else if (final == 'm') {
          // Replaces the old style instead of merging with it, which fits because styleOf() starts
          // each sequence with a 0, the reset.
          style = params;
        } else if (final == 'q') {
          // The parameters still hold the space before the 'q', as in "2 "; stoi stops there.
          cursorShape = std::stoi(params);
        } else if (params == "?25" && (final == 'h' || final == 'l')) {
          cursorVisible = final == 'h';
        } else {
          // A sequence the view newly writes must be taught to this parser first, or the tests
          // fail here.
          ADD_FAILURE() << "unexpected sequence " << params << final;
        }
        i = j + 1;
        continue;
      }
      const auto lead = static_cast<unsigned char>(s[i]);
      // The lead byte tells the length of the UTF-8 character: 'K' is one byte, a box-drawing
      // glyph such as "╔" three.
      const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      // There is no wrapping: after column 79 the column is 80, so the view has to send a move
      // before it writes the next row.
      ASSERT_TRUE(row >= 0 && row < 25 && column >= 0 && column < 80) << "text outside the screen";
      cells[static_cast<size_t>(row)][static_cast<size_t>(column)] = {s.substr(i, n), style};
      ++column;
      ++written;
      i += n;
    }
  }
  const Cell& at(int r, int c) const { return cells[static_cast<size_t>(r)][static_cast<size_t>(c)]; }
};

// Members are built in declaration order: video refers to area, and view to video and mouse, so
// view must stay after those. The adapter name must be a known one, since the lookup result is
// dereferenced directly.
struct ViewFixture {
  explicit ViewFixture(std::string_view adapter = "vga")
      : video(area, *findAdapterModel(adapter)), view(video, &mouse) {}
  void put(int row, int column, uint8_t character, uint8_t attribute) {
    // Addresses page 0, character at the even offset and attribute after it: row 20, column 79 is
    // 2 * 1679 = 3358.
    const auto offset = static_cast<uint16_t>(2 * (row * 80 + column));
    video.writeMemory(video.textSegment(), offset, character);
    video.writeMemory(video.textSegment(), static_cast<uint16_t>(offset + 1), attribute);
  }
  BiosDataArea area;
  TextVideo video;
  MouseState mouse;
  TextVideoView view;
  Terminal terminal;
};

TEST(TextVideoView, ShowsCodePage437AsUnicode) {
  ViewFixture f;
  const uint8_t codes[] = {201, 205, 187, 186, 200, 188, 218, 196, 191, 179, 176, 177, 178, 30, 31, 'K', 0};
  const char* glyphs[] = {"╔", "═", "╗", "║", "╚", "╝", "┌", "─", "┐", "│", "░", "▒", "▓", "▲", "▼", "K", " "};
  for (int i = 0; i < 17; ++i) f.put(2, i, codes[i], 0x07);
  f.terminal.feed(f.view.update(false));
  for (int i = 0; i < 17; ++i) EXPECT_EQ(f.terminal.at(2, i).glyph, glyphs[i]) << int(codes[i]);
  // The first update draws the blank cells too, and each glyph counts as one cell however many
  // bytes it has.
  EXPECT_EQ(f.terminal.written, 80 * 25);
}

TEST(TextVideoView, AttributesBecomeTheSixteenColours) {
  ViewFixture f;
  // 0xCE traced: foreground 14 is bright yellow, 90 + 3 = 93; background 4 is red, 40 + 1 = 41;
  // bit 7 adds the blink, 5.
  struct Case {
    uint8_t attribute;
    std::string style;
  };
  // clang-format off
  const Case cases[] = {
      {0x07, "0;37;40"}, {0x70, "0;30;47"}, {0x71, "0;34;47"}, {0x74, "0;31;47"}, {0x15, "0;35;44"},
      {0x08, "0;90;40"}, {0x1F, "0;97;44"}, {0x17, "0;37;44"}, {0x01, "0;34;40"}, {0x6E, "0;93;43"},
      {0xCE, "0;93;41;5"},
  };
  // clang-format on
  for (size_t i = 0; i < std::size(cases); ++i) f.put(0, static_cast<int>(i), 'x', cases[i].attribute);
  f.terminal.feed(f.view.update(false));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(f.terminal.at(0, static_cast<int>(i)).style, cases[i].style) << std::hex << int(cases[i].attribute);
}

TEST(TextVideoView, MonochromeAdaptersShowUnderlineBrightReverseAndInvisible) {
  ViewFixture f("mono");
  // 0x08 shows a space like 0x00, because the bright bit does not make an invisible attribute
  // visible.
  struct Case {
    uint8_t attribute;
    std::string glyph, style;
  };
  // clang-format off
  const Case cases[] = {
      {0x07, "x", "0"}, {0x0F, "x", "0;1"}, {0x01, "x", "0;4"}, {0x09, "x", "0;1;4"},
      {0x70, "x", "0;7"}, {0x00, " ", "0"}, {0x08, " ", "0"}, {0x87, "x", "0;5"},
  };
  // clang-format on
  for (size_t i = 0; i < std::size(cases); ++i) f.put(0, static_cast<int>(i), 'x', cases[i].attribute);
  f.terminal.feed(f.view.update(false));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(f.terminal.at(0, static_cast<int>(i)).glyph, cases[i].glyph) << std::hex << int(cases[i].attribute);
    EXPECT_EQ(f.terminal.at(0, static_cast<int>(i)).style, cases[i].style) << std::hex << int(cases[i].attribute);
  }

  ViewFixture grey("mcga-mono");  // a monochrome monitor in a colour mode: grey levels
  grey.put(0, 0, 'x', 0x71);
  grey.put(0, 1, 'x', 0x1E);
  grey.terminal.feed(grey.view.update(false));
  // Blue on light grey (0x71) looks like black on light grey, since blue has grey level 0; in 0x1E
  // the blue background turns black likewise.
  EXPECT_EQ(grey.terminal.at(0, 0).style, "0;30;47");
  EXPECT_EQ(grey.terminal.at(0, 1).style, "0;97;40");
}

TEST(TextVideoView, RedrawsOnlyWhatChanged) {
  ViewFixture f;
  f.terminal.feed(f.view.update(false));
  EXPECT_EQ(f.view.update(false), "");

  f.put(10, 5, 'A', 0x70);
  f.put(10, 6, 'B', 0x70);
  // The last column, so this run ends at the edge of the row.
  f.put(20, 79, 'C', 0x1F);
  f.terminal.feed(f.view.update(false));
  EXPECT_EQ(f.terminal.written, 3);
  EXPECT_EQ(f.terminal.moves, 3);  // two runs, then the cursor back to its place
  EXPECT_EQ(f.terminal.at(10, 6).glyph, "B");
  EXPECT_EQ(f.terminal.at(20, 79).style, "0;97;44");

  // The view compares values with what it last drew, so a write that changes nothing costs no
  // output.
  f.put(10, 5, 'A', 0x70);  // written again, unchanged
  EXPECT_EQ(f.view.update(false), "");
  f.terminal.feed(f.view.update(true));
  EXPECT_EQ(f.terminal.written, 80 * 25);
}

TEST(TextVideoView, ShowsTheDisplayedPage) {
  ViewFixture f;
  f.terminal.feed(f.view.update(false));
  // Page 2 begins at 2 * 4096, and this is its top left cell.
  f.video.writeMemory(0xB800, 2 * 4096 + 0, 'Q');
  EXPECT_EQ(f.view.update(false), "");  // page 2 is not displayed
  f.video.setActivePage(2);
  f.terminal.feed(f.view.update(false));
  EXPECT_EQ(f.terminal.at(0, 0).glyph, "Q");
}

TEST(TextVideoView, HardwareCursorBecomesTheTerminalCursor) {
  struct Case {
    std::string_view adapter;
    uint8_t start, end;
    bool visible;
    int shape;  // 2 block, 4 underline
  };
  // clang-format off
  const Case cases[] = {
      {"vga", 6, 7, true, 4},   {"vga", 3, 7, true, 2},    {"vga", 0x20, 0, false, 0},
      {"vga", 7, 6, false, 0},  {"mono", 12, 13, true, 4}, {"mono", 6, 13, true, 2},
      {"cga", 0, 7, true, 2},
  };
  // clang-format on
  for (const auto& c : cases) {
    ViewFixture f(c.adapter);
    f.video.setCursorPosition(0, 8, 18);
    f.video.setCursorShape(c.start, c.end);
    f.terminal.feed(f.view.update(false));
    EXPECT_EQ(f.terminal.cursorVisible, c.visible) << c.adapter << " " << int(c.start) << "-" << int(c.end);
    // For a hidden cursor the view sends neither shape nor position, so there is nothing more to
    // compare.
    if (!c.visible) continue;
    EXPECT_EQ(f.terminal.cursorShape, c.shape) << c.adapter << " " << int(c.start) << "-" << int(c.end);
    EXPECT_EQ(f.terminal.row, 8);
    EXPECT_EQ(f.terminal.column, 18);
  }

  ViewFixture f;
  f.terminal.feed(f.view.update(false));
  f.video.setCursorPosition(0, 9, 19);
  f.terminal.feed(f.view.update(false));
  // Moving the cursor alone redraws no cells.
  EXPECT_EQ(f.terminal.written, 0);
  EXPECT_EQ(f.terminal.row, 9);
  EXPECT_EQ(f.terminal.column, 19);
  f.video.setCursorShape(3, 7);  // insert mode: taller
  f.terminal.feed(f.view.update(false));
  EXPECT_EQ(f.terminal.cursorShape, 2);
}

TEST(TextVideoView, MousePointerInvertsItsCellWhileShown) {
  ViewFixture f;
  f.put(3, 10, 'M', 0x70);
  f.mouse.present = true;
  // Mouse coordinates are in pixels of 8 x 8 cells: 80 / 8 is column 10 and 24 / 8 is row 3.
  f.mouse.x = 80;
  f.mouse.y = 24;
  f.terminal.feed(f.view.update(false));
  EXPECT_EQ(f.terminal.at(3, 10).style, "0;30;47");  // hidden after a reset

  // The pointer is drawn from a count of 0 upwards.
  f.mouse.visibleCount = 0;
  f.terminal.feed(f.view.update(false));
  EXPECT_EQ(f.terminal.written, 1);
  EXPECT_EQ(f.terminal.at(3, 10).glyph, "M");
  // (0x70 & 0x77) ^ 0x77 is 0x07, light grey on black.
  EXPECT_EQ(f.terminal.at(3, 10).style, "0;37;40");

  f.mouse.x = 88;  // one cell right: both cells redrawn
  f.terminal.feed(f.view.update(false));
  EXPECT_EQ(f.terminal.written, 2);
  // The old cell gets its own colours back because the pointer is laid over the cell when drawn
  // and never stored in video memory.
  EXPECT_EQ(f.terminal.at(3, 10).style, "0;30;47");
}

}  // namespace
}  // namespace platform
