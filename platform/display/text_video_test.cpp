/*
 * Checks the emulated adapter the way a program would use it: each test powers a TextVideo on over
 * a BiosDataArea, acts through memory writes, port reads and INT 10h calls, then reads back either
 * through the video object or straight from the data area. TextVideo holds a reference to its
 * area, so the area is declared first and outlives it. Expected values sit in tables keyed by
 * adapter name, and each failure message carries that name.
 */
#include "platform/display/text_video.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace platform {
namespace {

// Uses EXPECT rather than ASSERT because ASSERT needs a function returning void. After an unknown
// name the failure is recorded and the first model stands in, so no null pointer is dereferenced.
const AdapterModel& model(std::string_view name) {
  const AdapterModel* m = findAdapterModel(name);
  EXPECT_NE(m, nullptr) << name;
  return m ? *m : adapterModels().front();
}

TEST(AdapterModels, KorvoVideoNamesEveryAdapterAndDefaultsToColourVga) {
  std::set<std::string_view> names;
  for (const auto& m : adapterModels()) names.insert(m.name);
  // Only checks that these names are present; a further one, such as the "ega-200" used below,
  // does not fail the test.
  for (std::string_view name : {"vga", "vga-mono", "mono", "hercules", "cga", "ega", "ega-mono", "mcga", "mcga-mono"})
    EXPECT_TRUE(names.count(name)) << name;
  EXPECT_EQ(selectAdapterModel(std::nullopt).name, "vga");
  EXPECT_EQ(selectAdapterModel("no-such-card").name, "vga");
  EXPECT_EQ(selectAdapterModel("Hercules").name, "hercules");
}

TEST(TextVideo, EachAdapterBootsItsTextModeIntoTheBiosDataArea) {
  struct Case {
    std::string_view name;
    uint16_t segment, crtc;
    // The rows value is the number of the last row, 24 for 25 rows; the MDA, Hercules and CGA
    // cases expect 0 there.
    uint8_t mode, rows;
    uint16_t shape;
    int pages;
  };
  // clang-format off
  const Case cases[] = {
      {"vga", 0xB800, 0x3D4, 3, 24, 0x0607, 8},
      {"vga-mono", 0xB000, 0x3B4, 7, 24, 0x0B0C, 8},
      {"mono", 0xB000, 0x3B4, 7, 0, 0x0B0C, 1},
      {"hercules", 0xB000, 0x3B4, 7, 0, 0x0B0C, 8},
      {"cga", 0xB800, 0x3D4, 3, 0, 0x0607, 4},
      {"ega-mono", 0xB000, 0x3B4, 7, 24, 0x0B0C, 8},
      {"mcga-mono", 0xB800, 0x3D4, 3, 24, 0x0607, 8},
  };
  // clang-format on
  for (const auto& c : cases) {
    BiosDataArea area;
    TextVideo video(area, model(c.name));
    EXPECT_EQ(video.textSegment(), c.segment) << c.name;
    EXPECT_EQ(area.readWord(bda::kCrtcPort), c.crtc) << c.name;
    EXPECT_EQ(video.videoMode().mode, c.mode) << c.name;
    EXPECT_EQ(video.videoMode().columns, 80) << c.name;
    // 80 x 25 cells of two bytes take 4000 bytes, but pages lie 4096 apart, so page 1 begins at
    // offset 4096.
    EXPECT_EQ(area.readWord(bda::kPageSize), 4096) << c.name;
    EXPECT_EQ(area.readByte(bda::kRows), c.rows) << c.name;
    EXPECT_EQ(area.readWord(bda::kCursorShape), c.shape) << c.name;
    EXPECT_EQ(video.pageCount(), c.pages) << c.name;
  }
}

TEST(TextVideo, MemoryExistsOnlyWhereTheAdapterDecodesIt) {
  BiosDataArea area;
  TextVideo mono(area, model("mono"));
  mono.writeMemory(0xB000, 0, 'M');
  EXPECT_EQ(mono.readMemory(0xB000, 0), 'M');
  EXPECT_EQ(mono.readMemory(0xB000, 1), 0x07);  // blank in attribute 07h after the mode set
  mono.writeMemory(0xB800, 0, 'C');
  EXPECT_EQ(mono.readMemory(0xB800, 0), 0xFF);
  mono.writeMemory(0xB000, 4096, 'X');  // beyond the adapter's 4 KB
  EXPECT_EQ(mono.readMemory(0xB000, 4096), 0xFF);

  // A second area, because powering on the VGA fills in BIOS data of its own.
  BiosDataArea colourArea;
  TextVideo vga(colourArea, model("vga"));
  // Cell 81 is row 1, column 1 (1 * 80 + 1), and each cell takes two bytes, character first.
  vga.writeMemory(0xB800, 2 * 81, 'V');
  // B000h * 16 + 8000h and B800h * 16 both give linear address B8000h.
  EXPECT_EQ(vga.readMemory(0xB000, 0x8000 + 2 * 81), 'V');  // the same byte by another segment
  EXPECT_EQ(vga.displayedCell(1, 1).character, 'V');
  EXPECT_EQ(vga.readMemory(0xB000, 0), 0xFF);
}

TEST(TextVideo, PagesCursorsAndShapeFollowTheInt10hCalls) {
  BiosDataArea area;
  TextVideo video(area, model("vga"));
  // The first cell of page 1, written while page 0 is active; it shows only after
  // setActivePage(1).
  video.writeMemory(0xB800, 4096, 'P');
  video.setCursorPosition(1, 3, 7);
  video.setCursorShape(0x03, 0x07);
  video.setActivePage(1);
  EXPECT_EQ(video.videoMode().activePage, 1);
  EXPECT_EQ(video.displayedCell(0, 0).character, 'P');
  const auto c = video.cursor(1);
  EXPECT_EQ(c.row, 3);
  EXPECT_EQ(c.column, 7);
  EXPECT_EQ(c.startLine, 3);
  EXPECT_EQ(c.endLine, 7);
  // One word per page, so page 1 is at +2: row 3 in the high byte, column 7 in the low one.
  EXPECT_EQ(area.readWord(bda::kCursorPositions + 2), 0x0307);
  video.setActivePage(8);  // a VGA has 8 pages of 80 x 25
  EXPECT_EQ(video.videoMode().activePage, 1);

  // The mode set must blank every page and home every cursor, so page 1 is checked although page 0
  // is active again.
  video.setTextMode();
  EXPECT_EQ(video.videoMode().activePage, 0);
  EXPECT_EQ(video.readMemory(0xB800, 4096), ' ');
  EXPECT_EQ(video.cursor(1).row, 0);
}

TEST(TextVideo, VideoBiosAnswersDependOnTheAdapter) {
  struct Case {
    std::string_view name;
    bool combination;
    // Where the adapter gives no answer, the values are left at 0 and not compared.
    uint8_t display;
    bool ega;
    uint8_t monoMode, switches;
  };
  // clang-format off
  const Case cases[] = {
      {"vga", true, 0x08, true, 0, 0x09},     {"vga-mono", true, 0x07, true, 1, 0x0B},
      {"mcga", true, 0x0C, false, 0, 0},      {"mcga-mono", true, 0x0B, false, 0, 0},
      {"ega", false, 0, true, 0, 0x09},       {"ega-mono", false, 0, true, 1, 0x0B},
      {"ega-200", false, 0, true, 0, 0x07},   {"cga", false, 0, false, 0, 0},
      {"mono", false, 0, false, 0, 0},        {"hercules", false, 0, false, 0, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    BiosDataArea area;
    TextVideo video(area, model(c.name));
    const auto combination = video.displayCombination();
    ASSERT_EQ(combination.has_value(), c.combination) << c.name;
    if (combination) {
      EXPECT_EQ(combination->activeDisplay, c.display) << c.name;
    }
    const auto ega = video.egaInformation();
    ASSERT_EQ(ega.has_value(), c.ega) << c.name;
    if (ega) {
      EXPECT_EQ(ega->monochromeMode, c.monoMode) << c.name;
      EXPECT_EQ(ega->switches, c.switches) << c.name;
    }
  }
}

// Reads the port n times and tells which bits ever changed.
uint8_t changingBits(TextVideo& video, uint16_t port, int n) {
  const uint8_t first = video.readPort(port);
  uint8_t changed = 0;
  // XOR with the first reading leaves just the bits that differ, and OR collects them: 0x08 first
  // and 0x01 later gives 0x09.
  for (int i = 0; i < n; ++i) changed |= static_cast<uint8_t>(video.readPort(port) ^ first);
  return changed;
}

TEST(TextVideo, StatusPortShowsRetracesAndOnlyHerculesMovesBit7) {
  BiosDataArea a1, a2, a3, a4;
  TextVideo hercules(a1, model("hercules")), mda(a2, model("mono")), cga(a3, model("cga")),
      egaMono(a4, model("ega-mono"));
  // Programs tell a Hercules from an MDA by whether bit 7 of 3BAh moves, so it must change here
  // and hold still on the other two.
  EXPECT_TRUE(changingBits(hercules, kMonoStatusPort, 32768) & 0x80);
  EXPECT_FALSE(changingBits(mda, kMonoStatusPort, 32768) & 0x80);
  EXPECT_FALSE(changingBits(egaMono, kMonoStatusPort, 32768) & 0x80);
  // Compared for equality because both bits have to move; a plain truth test would pass with one.
  EXPECT_EQ(changingBits(cga, kColorStatusPort, 4096) & 0x09, 0x09);  // horizontal and vertical retrace
  EXPECT_EQ(cga.readPort(kMonoStatusPort), 0xFF);                     // no card answers there
  EXPECT_EQ(mda.readPort(kColorStatusPort), 0xFF);
}

TEST(TextVideo, CgaAccessesAreCleanOnlyRightAfterARetraceWasSeen) {
  BiosDataArea area;
  TextVideo cga(area, model("cga"));
  cga.writeMemory(0xB800, 0, 'a');
  EXPECT_EQ(cga.snowyAccesses(), 1);
  // The loop ends on the very read that showed bit 0 set, so the next access counts as clean.
  while (!(cga.readPort(kColorStatusPort) & 0x01)) {
  }
  cga.writeMemory(0xB800, 0, 'b');
  EXPECT_EQ(cga.snowyAccesses(), 1);
  // One observed retrace covers a single access, so this write raises the count from 1 to 2.
  cga.writeMemory(0xB800, 2, 'c');  // a second access in the same wait
  EXPECT_EQ(cga.snowyAccesses(), 2);
}

}  // namespace
}  // namespace platform
