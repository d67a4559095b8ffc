/*
 * Drives the canvas through its public calls and checks the result by reading pixels, cells,
 * cursor and version back. The fixture starts each of its tests on a fresh canvas in graphics mode
 * with background 1; the font test needs no canvas and checks the glyph table alone. Expected
 * positions are worked out by hand from the 8 x 14 cell, so a change to cell size or scrolling
 * moves many of the numbers. The picture test goes through a real file, written by the canvas and
 * decoded again with libpng.
 */
#include "platform/display/canvas.h"

#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <cstring>
#include <set>
#include <utility>

#include "platform/display/font8x14.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

class CanvasTest : public ::testing::Test {
 protected:
  // With background 1 a cleared pixel still reads as 0, while its shown colour is 1. The tests
  // therefore compare pixel() with 0 for background and expect blue only from shownColor and the
  // PNG.
  void SetUp() override { canvas.setGraphicsMode(1); }

  // Whether the cell at (row, column) of page 0 holds exactly the glyph of
  // code in colour, every other pixel background.
  ::testing::AssertionResult cellShowsGlyph(int row, int column, uint8_t code, uint8_t colour, int page = 0) {
    for (int dy = 0; dy < Canvas::kCellHeight; ++dy) {
      for (int dx = 0; dx < Canvas::kCellWidth; ++dx) {
        // The top bit of a glyph byte is the leftmost pixel: 0x18 lights dx 3 and 4.
        const bool on = (kFont8x14[code][dy] & (0x80 >> dx)) != 0;
        // Text cells count from 1 and pixels from 0, so cell (10, 14) starts at pixel (104, 126).
        const int x = (column - 1) * 8 + dx, y = (row - 1) * 14 + dy;
        const uint8_t got = canvas.pixel(page, x, y);
        if (got != (on ? colour : 0))
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int{got};
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Scans page 0 only. A set makes comparisons independent of drawing order, so a line and its
  // reverse can be held against the same points.
  std::set<std::pair<int, int>> pixelsOf(uint8_t colour) const {
    std::set<std::pair<int, int>> found;
    for (int y = 0; y < Canvas::kHeight; ++y)
      for (int x = 0; x < Canvas::kWidth; ++x)
        if (canvas.pixel(0, x, y) == colour) found.insert({x, y});
    return found;
  }

  Canvas canvas;
};

TEST(CanvasFont, CoversCodePage437WithTheVgaFace) {
  EXPECT_EQ(kFont8x14Coverage, 256) << "from " << kFont8x14Source;
  // A few glyphs whose shape is known: the blank, the full block, the
  // vertical box line in the middle of the cell.
  for (int row = 0; row < 14; ++row) {
    EXPECT_EQ(kFont8x14[' '][row], 0);
    EXPECT_EQ(kFont8x14[0xDB][row], 0xFF);
    EXPECT_EQ(kFont8x14[0xB3][row], 0x18);
  }
  // Counts the lit pixels of a letter, so a table that is blank for ordinary characters fails even
  // if the three shapes above are right.
  int inkOfA = 0;
  for (int row = 0; row < 14; ++row) inkOfA += __builtin_popcount(kFont8x14['A'][row]);
  EXPECT_GT(inkOfA, 10);
}

TEST_F(CanvasTest, PrintDrawsGlyphsAndKeepsTheText) {
  // The top edge at y 132 runs through text row 10, which covers y 126 to 139, so the heading
  // printed there overwrites part of it.
  canvas.box(14, 132, 300, 198, 12);
  canvas.locate(10, 14);
  canvas.setTextColor(15);
  canvas.print("[Output Data]");
  // The string counts from 0, so column 14 is index 13.
  EXPECT_EQ(canvas.rowText(0, 10).substr(13, 13), "[Output Data]");
  EXPECT_EQ(canvas.rowText(0, 10).substr(0, 13), std::string(13, ' '));
  EXPECT_EQ(canvas.cellCharacter(0, 10, 14), '[');
  EXPECT_EQ(canvas.cellColor(0, 10, 14), 15);
  // An unprinted cell reads as 0 here, though rowText gives a blank for it.
  EXPECT_EQ(canvas.cellCharacter(0, 10, 13), 0);
  EXPECT_EQ(canvas.cursorRow(), 10);
  EXPECT_EQ(canvas.cursorColumn(), 27);
  // The frame's top edge is gone where the heading stands, kept beside it.
  EXPECT_TRUE(cellShowsGlyph(10, 14, '[', 15));
  EXPECT_TRUE(cellShowsGlyph(10, 16, 'u', 15));
  // The 13 characters fill columns 14 to 26, x 104 to 207; 103 and 208 are the nearest pixels on
  // either side.
  EXPECT_EQ(canvas.pixel(0, 103, 132), 12);
  EXPECT_EQ(canvas.pixel(0, 208, 132), 12);
}

TEST_F(CanvasTest, PrintWrapsAfterColumn80AndBreaksAtCarriageReturns) {
  canvas.locate(3, 79);
  canvas.print("abc");
  EXPECT_EQ(canvas.cellCharacter(0, 3, 79), 'a');
  EXPECT_EQ(canvas.cellCharacter(0, 3, 80), 'b');
  EXPECT_EQ(canvas.cellCharacter(0, 4, 1), 'c');
  EXPECT_EQ(canvas.cursorRow(), 4);
  EXPECT_EQ(canvas.cursorColumn(), 2);

  // A row filled to column 80 and then ended moves down one row, not two.
  canvas.locate(6, 1);
  // The 80th character leaves the cursor at column 81 of row 6, and the newline then leads to row
  // 7. Wrapping at once after column 80 would end on row 8.
  canvas.printMessage(std::string(80, 'x'));
  EXPECT_EQ(canvas.cursorRow(), 7);
  EXPECT_EQ(canvas.cursorColumn(), 1);

  canvas.locate(8, 5);
  canvas.print("one\rtwo");
  EXPECT_EQ(canvas.rowText(0, 8).substr(4, 3), "one");
  EXPECT_EQ(canvas.rowText(0, 9).substr(0, 3), "two");

  canvas.locate(0, 200);
  EXPECT_EQ(canvas.cursorRow(), 1);
  EXPECT_EQ(canvas.cursorColumn(), 80);
}

TEST_F(CanvasTest, PrintingPastRow25ScrollsPixelsAndText) {
  canvas.line(0, 20, 639, 20, 12);  // in text row 2
  for (int i = 1; i <= 26; ++i) canvas.printMessage("line " + std::to_string(i));
  // 26 lines and the newline after the last: two rows went off the top.
  EXPECT_EQ(canvas.rowText(0, 1).substr(0, 7), "line 3 ");
  EXPECT_EQ(canvas.rowText(0, 24).substr(0, 7), "line 26");
  EXPECT_EQ(canvas.rowText(0, 25), std::string(80, ' '));
  EXPECT_EQ(canvas.cursorRow(), 25);
  EXPECT_TRUE(cellShowsGlyph(24, 6, '2', 15));
  EXPECT_TRUE(cellShowsGlyph(24, 7, '6', 15));
  for (int x = 0; x < Canvas::kWidth; ++x) EXPECT_EQ(canvas.pixel(0, x, 349), 0);
  // The line's text row went off the top with it.
  EXPECT_TRUE(pixelsOf(12).empty());
}

TEST_F(CanvasTest, ScrollingMovesFramesUpByOneTextRow) {
  canvas.box(14, 48, 300, 118, 12);
  canvas.locate(25, 1);
  canvas.newline();
  // The box spanned y 48 to 118; one text row is 14 pixels, so its edges now lie at 34 and 104.
  EXPECT_EQ(canvas.pixel(0, 100, 34), 12);
  EXPECT_EQ(canvas.pixel(0, 100, 104), 12);
  EXPECT_EQ(canvas.pixel(0, 14, 104), 12);
  EXPECT_EQ(canvas.pixel(0, 100, 48), 0);
  EXPECT_EQ(canvas.pixel(0, 14, 105), 0);
}

TEST_F(CanvasTest, PagesAreSeparateAndTheSecondIsBlankWhenShown) {
  canvas.locate(4, 4);
  canvas.print("Initializing Tables.........");
  canvas.box(14, 48, 300, 118, 12);
  canvas.setActivePage(1);
  canvas.setVisualPage(1);
  EXPECT_EQ(canvas.cursorRow(), 1);
  EXPECT_EQ(canvas.cursorColumn(), 1);
  for (int y = 0; y < Canvas::kHeight; ++y)
    for (int x = 0; x < Canvas::kWidth; ++x) ASSERT_EQ(canvas.pixel(1, x, y), 0);
  for (int row = 1; row <= Canvas::kRows; ++row) EXPECT_EQ(canvas.rowText(1, row), std::string(80, ' '));

  canvas.printMessage(" Korvo Ver 1.52");
  canvas.clear();
  // After clear the cursor is at (1, 1), so the empty message only moves it down and the title
  // lands on row 2.
  canvas.printMessage("");
  canvas.printMessage(" Korvo Ver 1.52");
  EXPECT_EQ(canvas.rowText(1, 2).substr(0, 15), " Korvo Ver 1.52");
  // Page 0 kept its text, cursor and frame.
  EXPECT_EQ(canvas.rowText(0, 4).substr(3, 28), "Initializing Tables.........");
  EXPECT_EQ(canvas.pixel(0, 14, 48), 12);
  canvas.setActivePage(0);
  EXPECT_EQ(canvas.cursorRow(), 4);
  // 28 characters from column 4 leave the cursor at 32, untouched by the printing on page 1.
  EXPECT_EQ(canvas.cursorColumn(), 32);

  canvas.setActivePage(2);  // no such page
  EXPECT_EQ(canvas.activePage(), 0);
}

TEST_F(CanvasTest, LinesIncludeBothEndsAndFollowBresenham) {
  struct Case {
    int x1, y1, x2, y2;
    std::set<std::pair<int, int>> pixels;
  };
  // Each step along the longer axis takes the nearest pixel on the other: in (0, 0)-(6, 2), x 2
  // gives y 0.67, drawn at 1. The same line reversed must give the same pixels.
  const Case cases[] = {
      {5, 5, 5, 5, {{5, 5}}},
      {3, 7, 6, 7, {{3, 7}, {4, 7}, {5, 7}, {6, 7}}},
      {2, 4, 2, 1, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
      {6, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
      {10, 10, 8, 16, {{10, 10}, {10, 11}, {9, 12}, {9, 13}, {9, 14}, {8, 15}, {8, 16}}},
  };
  for (const Case& c : cases) {
    // pixelsOf gathers colour 14 from the whole page, so the previous case has to be wiped first.
    canvas.clear();
    canvas.line(c.x1, c.y1, c.x2, c.y2, 14);
    EXPECT_EQ(pixelsOf(14), c.pixels) << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")";
  }
}

TEST_F(CanvasTest, DrawingIsClippedToTheScreen) {
  canvas.line(-1000, 10, 1000, 10, 2);
  EXPECT_EQ(pixelsOf(2).size(), 640u);
  // Far-away end points draw the visible part, quickly.
  canvas.line(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 3);
  EXPECT_EQ(canvas.pixel(0, 0, 0), 3);
  EXPECT_EQ(canvas.pixel(0, 349, 349), 3);
  // The diagonal leaves the screen at the bottom, so the height of 350 limits it. The distance
  // between these end points does not fit in an int.
  EXPECT_EQ(pixelsOf(3).size(), 350u);
  canvas.line(-20, 360, 700, 360, 4);
  EXPECT_TRUE(pixelsOf(4).empty());

  // The corners come in reverse order and one is off screen; the visible part is (630, 340) to
  // (639, 349).
  canvas.fillBox(2000, 2000, 630, 340, 8);
  EXPECT_EQ(canvas.pixel(0, 639, 349), 8);
  EXPECT_EQ(canvas.pixel(0, 630, 340), 8);
  EXPECT_EQ(canvas.pixel(0, 629, 340), 0);
  // Without a bounds check, pixelIndex would turn x 640 on row 5 into (0, 6), and x -1 into (639,
  // 4).
  canvas.setPixel(640, 5, 9);
  canvas.setPixel(-1, 5, 9);
  EXPECT_TRUE(pixelsOf(9).empty());
  EXPECT_EQ(canvas.pixel(0, 640, 5), 0);
  EXPECT_EQ(canvas.pixel(3, 0, 0), 0);
}

TEST_F(CanvasTest, FramesAndTheToneGraphBox) {
  canvas.box(14, 132, 300, 198, 12);
  for (auto [x, y] :
       {std::pair{14, 132}, {300, 132}, {14, 198}, {300, 198}, {157, 132}, {157, 198}, {14, 165}, {300, 165}})
    EXPECT_EQ(canvas.pixel(0, x, y), 12) << x << ", " << y;
  for (auto [x, y] : {std::pair{13, 132}, {301, 198}, {14, 131}, {100, 160}}) EXPECT_EQ(canvas.pixel(0, x, y), 0);
  // This cell holds the box's top left corner, yet an outline does not mark it as a picture.
  EXPECT_FALSE(canvas.cellHasPicture(0, 10, 2));

  canvas.fillBox(500, 140, 624, 264, 8);
  canvas.box(501, 141, 623, 263, 4);
  canvas.line(502, 262, 622, 142, 0);  // black ink shows in the background colour
  EXPECT_EQ(canvas.pixel(0, 500, 140), 8);
  EXPECT_EQ(canvas.pixel(0, 501, 141), 4);
  // The line falls one pixel per column, so its midpoint is 60 steps from either end.
  EXPECT_EQ(canvas.pixel(0, 562, 202), 0);
  EXPECT_EQ(canvas.shownColor(canvas.pixel(0, 562, 202)), 1);
  EXPECT_TRUE(canvas.cellHasPicture(0, 11, 63));
  // Cell (19, 79) starts at x 624, so the fill's last column alone is enough to mark it.
  EXPECT_TRUE(canvas.cellHasPicture(0, 19, 79));
  EXPECT_FALSE(canvas.cellHasPicture(0, 11, 62));

  // A box in the background colour erases the picture of the cells it covers.
  canvas.fillBox(496, 140, 631, 265, 0);
  // The erasing box, x 496 to 631 and y 140 to 265, covers columns 63 to 79 and rows 11 to 19
  // exactly.
  EXPECT_FALSE(canvas.cellHasPicture(0, 15, 70));
}

TEST_F(CanvasTest, ModeChangesAndTheVersion) {
  const uint64_t before = canvas.version();
  canvas.line(0, 0, 5, 5, 12);
  canvas.print("x");
  // The line sets several pixels but counts as one change.
  EXPECT_EQ(canvas.version(), before + 2);
  (void)canvas.pixel(0, 0, 0);
  (void)canvas.rowText(0, 1);
  EXPECT_EQ(canvas.version(), before + 2);

  canvas.setTextMode();
  EXPECT_FALSE(canvas.inGraphicsMode());
  // The terminal view skips its redraw while the version stands still, so leaving graphics mode
  // has to move it.
  EXPECT_GT(canvas.version(), before + 2);
  EXPECT_EQ(canvas.cellCharacter(0, 1, 1), 'x');  // still there to be read

  canvas.setActivePage(1);
  canvas.setGraphicsMode(4);
  EXPECT_EQ(canvas.background(), 4);
  EXPECT_EQ(canvas.activePage(), 0);
  EXPECT_EQ(canvas.textColor(), 15);
  EXPECT_EQ(canvas.cellCharacter(0, 1, 1), 0);
  EXPECT_EQ(canvas.pixel(0, 3, 3), 0);
}

TEST_F(CanvasTest, MessagesGoToTheSink) {
  std::vector<std::string> lines;
  // The sink refers to a local vector, so no message may be printed once this test body has ended.
  canvas.setMessageSink([&](std::string_view text) { lines.emplace_back(text); });
  canvas.locate(10, 1);
  canvas.printMessage("   Errcode 12: Parameter file not found");
  canvas.print("not a message");
  canvas.printMessage("");
  EXPECT_EQ(lines, (std::vector<std::string>{"   Errcode 12: Parameter file not found", ""}));
  EXPECT_EQ(canvas.cursorRow(), 12);
}

TEST_F(CanvasTest, PngHoldsTheVisualPageInEgaColours) {
  canvas.box(14, 132, 300, 198, 12);
  canvas.fillBox(500, 140, 624, 264, 8);
  canvas.line(502, 262, 622, 142, 0);
  canvas.locate(2, 10);
  canvas.print("\xDB");  // full block: every pixel of the cell in the text colour
  testing_support::TempFolder folder;
  const std::string path = (folder.path() / "screen.png").string();
  ASSERT_TRUE(canvas.writePng(path));

  png_image image;
  // libpng's simplified API expects a zeroed structure with the version set before reading begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 350u);
  // The format must be chosen before PNG_IMAGE_SIZE, which depends on it: 640 x 350 x 3 bytes
  // here.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  // Captures the buffer by reference, so the same helper also reads the second picture decoded
  // into it.
  auto at = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3;
    return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
  };
  EXPECT_EQ(at(0, 0), (Rgb{0x00, 0x00, 0xAA}));
  EXPECT_EQ(at(14, 132), (Rgb{0xFF, 0x55, 0x55}));
  EXPECT_EQ(at(600, 150), (Rgb{0x55, 0x55, 0x55}));
  // Drawn in colour 0, the line comes out in the background's blue.
  EXPECT_EQ(at(562, 202), (Rgb{0x00, 0x00, 0xAA}));
  EXPECT_EQ(at(75, 20), (Rgb{0xFF, 0xFF, 0xFF}));

  // The second page when it is the one shown.
  canvas.setVisualPage(1);
  ASSERT_TRUE(canvas.writePng(path));
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_RGB;
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(at(14, 132), (Rgb{0x00, 0x00, 0xAA}));

  EXPECT_FALSE(canvas.writePng((folder.path() / "no-such-folder" / "screen.png").string()));
}

}  // namespace
}  // namespace platform
