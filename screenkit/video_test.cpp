/*
 * Exercises adapter detection and the drawing routines on a simulated machine. A TestScreen
 * supplies the kit that the routines work on, and the tests then read back the characters,
 * attributes and detected state, or the number of status port reads. Detection keeps its result in
 * the kit's videoState, which drawing depends on, so each test starts from a screen of its own.
 * Drawing coordinates count rows and columns from 1, and rectangles run top, left, bottom, right
 * with both ends included.
 */
#include "screenkit/video.h"

#include <gtest/gtest.h>

#include "screenkit/test_machine.h"

namespace screenkit {
namespace {

using testing::TestScreen;

TEST(DetectVideo, EveryAdapterGetsItsCode) {
  struct Case {
    std::string_view adapter;
    VideoAdapter code;
    // A retracePort of 0 means that there is no port to wait on; in the table below only the cga
    // case expects one.
    uint16_t segment, retracePort;
  };
  const Case cases[] = {
      {"mono", VideoAdapter::kMonochrome, 0xB000, 0},
      {"hercules", VideoAdapter::kHercules, 0xB000, 0},
      {"cga", VideoAdapter::kCga, 0xB800, 0x3DA},
      {"ega-mono", VideoAdapter::kEgaMono, 0xB000, 0},
      {"ega", VideoAdapter::kEgaColor, 0xB800, 0},
      {"vga-mono", VideoAdapter::kVgaMono, 0xB000, 0},
      {"vga-on-mono", VideoAdapter::kVgaMono, 0xB000, 0},
      {"vga", VideoAdapter::kVgaColor, 0xB800, 0},
      {"mcga-mono", VideoAdapter::kMcgaMono, 0xB800, 0},
      {"mcga", VideoAdapter::kMcgaColor, 0xB800, 0},
      {"ega-200", VideoAdapter::kEga200Lines, 0xB800, 0},
      {"vga-mono-on-colour", VideoAdapter::kVgaMonoOnColor, 0xB800, 0},
      // switches of a 200-line colour display in the monochrome mode: taken
      // as a plain monochrome adapter
      {"ega-200-mono", VideoAdapter::kMonochrome, 0xB000, 0},
  };
  for (const auto& c : cases) {
    // Detection runs once for a kit, so each adapter needs a new screen.
    TestScreen s(c.adapter);
    detectVideo(s.kit);
    EXPECT_EQ(s.kit.videoState.adapter, c.code) << c.adapter;
    EXPECT_EQ(s.kit.videoState.textSegment, c.segment) << c.adapter;
    EXPECT_EQ(s.kit.videoState.retracePort, c.retracePort) << c.adapter;
  }
}

TEST(DetectVideo, RunsOnceAndEveryDrawingRoutineRunsItFirst) {
  TestScreen s("mono");
  // detectVideo has not been called here, so the adapter found below shows that clearArea ran it.
  clearArea(s.kit, {1, 1, 1, 1}, 0x07);
  EXPECT_EQ(s.kit.videoState.adapter, VideoAdapter::kMonochrome);
  const auto reads = s.video.statusReads();
  EXPECT_GE(reads, 32768);  // the Hercules test
  // The low byte of the CRTC port now says colour (0x3D4) where a monochrome card has 0x3B4. A
  // second detection could pick another segment or add status reads, and the checks below would
  // notice.
  s.machine.biosData().writeByte(platform::bda::kCrtcPort, 0xD4);
  detectVideo(s.kit);
  EXPECT_EQ(s.kit.videoState.textSegment, 0xB000);
  EXPECT_EQ(s.video.statusReads(), reads);
}

TEST(DrawFrame, DrawsTheBorderInEachStyleAndLeavesTheInside) {
  // Styles 1 to 4 choose single or double lines for each direction, while 7 and 176 are expected
  // to serve as the character for all six parts.
  struct Case {
    int16_t style;
    uint8_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
  };
  // clang-format off
  const Case cases[] = {
      {1, 196, 179, 218, 191, 192, 217}, {2, 205, 186, 201, 187, 200, 188}, {3, 205, 179, 213, 184, 212, 190},
      {4, 196, 186, 214, 183, 211, 189}, {7, 7, 7, 7, 7, 7, 7},             {176, 176, 176, 176, 176, 176, 176},
  };
  // clang-format on
  for (const auto& c : cases) {
    TestScreen s;
    fillArea(s.kit, {1, 1, 25, 80}, 0x1E, '.');
    drawFrame(s.kit, {4, 2, 7, 12}, c.style, 0x70);
    // The frame covers columns 2 to 12, which leaves 12 - 2 - 1 = 9 cells between the corners.
    const std::string h(9, static_cast<char>(c.horizontal));
    // Reading columns 1 to 13 takes in one cell on either side, so a border drawn too wide would
    // show.
    EXPECT_EQ(s.text(4, 1, 13), "." + std::string(1, static_cast<char>(c.topLeft)) + h +
                                    std::string(1, static_cast<char>(c.topRight)) + ".")
        << c.style;
    for (int row = 5; row <= 6; ++row)
      EXPECT_EQ(s.text(row, 2, 11), std::string(1, static_cast<char>(c.vertical)) + std::string(9, '.') +
                                        std::string(1, static_cast<char>(c.vertical)))
          << c.style;
    EXPECT_EQ(s.text(7, 2, 11),
              std::string(1, static_cast<char>(c.bottomLeft)) + h + std::string(1, static_cast<char>(c.bottomRight)))
        << c.style;
    EXPECT_EQ(s.attribute(4, 2), 0x70);
    EXPECT_EQ(s.attribute(6, 12), 0x70);
    EXPECT_EQ(s.attribute(5, 3), 0x1E);  // inside untouched
    EXPECT_EQ(s.attribute(3, 2), 0x1E);
    EXPECT_EQ(s.text(8, 2, 11), std::string(11, '.'));
  }
}

TEST(Areas, AttributeTwoFiftyFiveWritesCharactersOnly) {
  TestScreen s;
  fillArea(s.kit, {1, 1, 25, 80}, 0x1E, 'x');
  clearArea(s.kit, {2, 3, 3, 5}, 255);
  // Columns 2 to 6 are read and only 3 to 5 were cleared, so an x remains at both ends.
  EXPECT_EQ(s.text(2, 2, 5), "x   x");
  EXPECT_EQ(s.attribute(2, 3), 0x1E);
  fillArea(s.kit, {5, 1, 5, 2}, 255, 176);
  EXPECT_EQ(s.character(5, 2), 176);
  EXPECT_EQ(s.attribute(5, 2), 0x1E);
  drawFrame(s.kit, {10, 10, 12, 12}, 1, 255);
  EXPECT_EQ(s.character(10, 10), 218);
  EXPECT_EQ(s.attribute(10, 10), 0x1E);
  setAreaAttribute(s.kit, {1, 1, 1, 1}, 255);
  EXPECT_EQ(s.attribute(1, 1), 0x1E);

  setAreaAttribute(s.kit, {24, 5, 24, 78}, 0x08);  // a shadow: colours only
  EXPECT_EQ(s.text(24, 4, 3), "xxx");
  EXPECT_EQ(s.attribute(24, 4), 0x1E);
  EXPECT_EQ(s.attribute(24, 5), 0x08);
  EXPECT_EQ(s.attribute(24, 78), 0x08);
  EXPECT_EQ(s.attribute(24, 79), 0x1E);

  clearArea(s.kit, {4, 2, 4, 3}, 0x70);
  EXPECT_EQ(s.text(4, 1, 4), "x  x");
  EXPECT_EQ(s.attribute(4, 3), 0x70);
}

TEST(PrintAtCursor, WritesFromTheActivePagesCursorOntoTheFirstPage) {
  TestScreen s;
  s.video.setActivePage(1);
  s.video.setCursorPosition(1, 4, 77);  // row 5, column 78
  printAtCursor(s.kit, "ABCDE", 0x17);
  // Only columns 78 to 80 are left in row 5, so three letters fit there and the other two go on in
  // row 6.
  EXPECT_EQ(s.text(5, 78, 3), "ABC");
  EXPECT_EQ(s.text(6, 1, 2), "DE");  // not cut at the end of the row
  EXPECT_EQ(s.attribute(6, 2), 0x17);
  EXPECT_EQ(s.text(5, 78, 3, 1), "   ");
  EXPECT_EQ(s.video.cursor(1).column, 77);  // the cursor stays

  placeCursor(s.kit, 2, 11);
  printAtCursor(s.kit, "Korvo V1.5", 255);
  EXPECT_EQ(s.text(2, 11, 10), "Korvo V1.5");
  EXPECT_EQ(s.attribute(2, 11), 0x07);
  // An empty string must not touch even the cell under the cursor, which would otherwise turn
  // 0x70.
  printAtCursor(s.kit, "", 0x70);
  EXPECT_EQ(s.attribute(2, 11), 0x07);
}

TEST(Drawing, MonochromeGoesToB000AndOnlyCgaWaitsForTheRetrace) {
  TestScreen mono("mono");
  detectVideo(mono.kit);
  // The count is taken after detection, which itself reads the status port on this adapter.
  auto reads = mono.video.statusReads();
  drawFrame(mono.kit, {1, 1, 25, 80}, 2, 0x70);
  EXPECT_EQ(mono.video.readMemory(0xB000, 0), 201);
  EXPECT_EQ(mono.video.statusReads(), reads);

  TestScreen vga;
  drawFrame(vga.kit, {1, 1, 25, 80}, 2, 0x70);
  EXPECT_EQ(vga.video.readMemory(0xB800, 0), 201);
  // Nothing called detectVideo for this screen, so the zero covers detection as well as drawing.
  EXPECT_EQ(vga.video.statusReads(), 0);

  TestScreen cga("cga");
  detectVideo(cga.kit);
  reads = cga.video.statusReads();
  drawFrame(cga.kit, {1, 1, 25, 80}, 2, 0x70);
  clearArea(cga.kit, {2, 2, 24, 79}, 0x70);
  EXPECT_GT(cga.video.statusReads(), reads);
  EXPECT_EQ(cga.video.snowyAccesses(), 0);
  // This position counts from 0, so it is row 2, column 2: the first cell inside the frame,
  // blanked by clearArea.
  EXPECT_EQ(cga.video.displayedCell(1, 1).character, ' ');
}

}  // namespace
}  // namespace screenkit
