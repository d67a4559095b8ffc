/*
 * Checks how a colour table's bytes become levels and how loadColorTable settles on a file,
 * without touching a disk. FakeFiles answers the loader's three questions from a map in memory,
 * can cut a read short and records the names opened. tableFile supplies a valid table in which
 * every level differs, so a mixed-up ink or input shows as a wrong number.
 */
#include "converter/halftone/color_table.h"

#include <gtest/gtest.h>

#include <map>

namespace halftone {
namespace {

// Files by name; a read can be cut short to model a failing disk.
class FakeFiles final : public ColorTableFiles {
 public:
  // The transparent std::less<> lets find take a string_view directly. Names match exactly,
  // including upper and lower case.
  std::map<std::string, std::vector<uint8_t>, std::less<>> files;
  size_t readLimit = SIZE_MAX;
  // Filled in call order, also for names that are not found, so a test can see which files the
  // loader tried to read.
  std::vector<std::string> opened;

  bool exists(std::string_view name) override { return files.find(name) != files.end(); }
  int32_t firstSize(std::string_view name) override {
    const auto it = files.find(name);
    return it == files.end() ? -1 : static_cast<int32_t>(it->second.size());
  }
  size_t read(std::string_view name, std::span<uint8_t> destination) override {
    opened.emplace_back(name);
    const auto it = files.find(name);
    if (it == files.end()) return 0;
    // Limited by the buffer, the file and readLimit, whichever is least; with the default limit
    // only the first two count.
    const size_t n = std::min({destination.size(), it->second.size(), readLimit});
    std::copy_n(it->second.begin(), n, destination.begin());
    return n;
  }
};

// A table file whose level for every ink and input is input + 1000 x ink.
std::vector<uint8_t> tableFile() {
  std::vector<uint8_t> bytes;
  for (int s = 0; s < 256; ++s) {
    for (int ink = 0; ink < 4; ++ink) {
      // Inputs span 256 and inks are 1000 apart, so no two pairs share a level. The largest, 255 +
      // 3000 = 3255, fits a signed 16-bit level.
      const auto level = static_cast<uint16_t>(s + 1000 * ink);
      bytes.push_back(static_cast<uint8_t>(level & 0xFF));
      bytes.push_back(static_cast<uint8_t>(level >> 8));
    }
  }
  return bytes;
}

// A failing ASSERT leaves only this helper, not the test that called it.
void expectIdentity(const ColorTable& table) {
  for (int s = 0; s < 256; ++s)
    for (int ink = 0; ink < 4; ++ink) ASSERT_EQ(table.level(ink, s), s);
}

TEST(ColorTable, FileBytesAreLittleEndianSignedLevelsInkFastest) {
  std::vector<uint8_t> bytes(ColorTable::kFileBytes, 0);
  bytes[0] = 0x34, bytes[1] = 0x12;                      // cyan at 0
  // Eight bytes per input and two per ink put magenta at 128 in bytes 1026 and 1027. The high byte
  // stays 0.
  bytes[8 * 128 + 2] = 64;                               // magenta at 128
  bytes[8 * 255 + 6] = 0xFF, bytes[8 * 255 + 7] = 0xFF;  // black at 255: -1
  const ColorTable table = ColorTable::fromFileBytes(bytes);
  EXPECT_EQ(table.level(kCyan, 0), 0x1234);
  EXPECT_EQ(table.level(kMagenta, 128), 64);
  EXPECT_EQ(table.level(kBlack, 255), -1);
  EXPECT_EQ(table.level(kYellow, 255), 0);
}

TEST(LoadColorTable, NoNameAndNoDefaultFileMeansOff) {
  FakeFiles files;
  const ColorTableChoice choice = loadColorTable(files, "");
  EXPECT_TRUE(choice.valid);
  EXPECT_EQ(choice.name, "OFF");
  expectIdentity(choice.table);
  // With no default file present, the loader must settle on "OFF" without attempting a read.
  EXPECT_TRUE(files.opened.empty());
}

TEST(LoadColorTable, NoNameTakesTheDefaultFile) {
  FakeFiles files;
  files.files["Korvo.Tbl"] = tableFile();
  const ColorTableChoice choice = loadColorTable(files, "");
  EXPECT_TRUE(choice.valid);
  EXPECT_FALSE(choice.readFailed);
  EXPECT_EQ(choice.name, "Korvo.Tbl");
  EXPECT_EQ(choice.table.level(kCyan, 7), 7);
  EXPECT_EQ(choice.table.level(kBlack, 200), 3200);
}

TEST(LoadColorTable, RefusesAFileThatIsNotExactly2048Bytes) {
  struct Case {
    std::string_view requested;
    std::string fileName;
    size_t size;  // SIZE_MAX: no such file
    std::string_view settled;
  };
  const Case cases[] = {
      {"", "Korvo.Tbl", 2047, "Korvo.Tbl"},
      {"", "Korvo.Tbl", 2049, "Korvo.Tbl"},
      {"C:\\TABLES\\PHOTO.TBL", "C:\\TABLES\\PHOTO.TBL", 0, "C:\\TABLES\\PHOTO.TBL"},
      {"MISSING.TBL", "OTHER.TBL", 2048, "MISSING.TBL"},
      {"OFF", "Korvo.Tbl", 2048, "OFF"},  // the name is taken literally
  };
  // A default file of the wrong size is refused, not passed over in favour of "OFF". Nor does a
  // name that was given fall back: "OFF" fails although a valid Korvo.Tbl is there.
  for (const auto& c : cases) {
    FakeFiles files;
    files.files[c.fileName] = std::vector<uint8_t>(c.size, 1);
    const ColorTableChoice choice = loadColorTable(files, c.requested);
    EXPECT_FALSE(choice.valid) << c.requested << " / " << c.fileName;
    EXPECT_EQ(choice.name, c.settled);
  }
}

TEST(LoadColorTable, NamedFileWinsOverTheDefault) {
  FakeFiles files;
  files.files["Korvo.Tbl"] = std::vector<uint8_t>(2048, 0);
  files.files["MY.TBL"] = tableFile();
  const ColorTableChoice choice = loadColorTable(files, "MY.TBL");
  EXPECT_TRUE(choice.valid);
  EXPECT_EQ(choice.name, "MY.TBL");
  EXPECT_EQ(choice.table.level(kMagenta, 10), 1010);
  // The default must not even be opened when a name is given.
  EXPECT_EQ(files.opened, std::vector<std::string>{"MY.TBL"});
}

TEST(LoadColorTable, LevelsNotReadStayZeroAndTheShortReadIsFlagged) {
  FakeFiles files;
  files.files["T.TBL"] = tableFile();
  files.readLimit = 1001;  // 500 whole levels, then half of one
  const ColorTableChoice choice = loadColorTable(files, "T.TBL");
  // The size was right, so the choice stays valid and only readFailed reports the trouble.
  EXPECT_TRUE(choice.valid);
  EXPECT_TRUE(choice.readFailed);
  EXPECT_EQ(choice.table.level(kBlack, 124), 3124);  // level 499
  // Its low byte, 125, was read, so a loader that kept half levels would give 125 here instead of
  // 0.
  EXPECT_EQ(choice.table.level(kCyan, 125), 0);      // level 500, half read
  EXPECT_EQ(choice.table.level(kBlack, 255), 0);
}

}  // namespace
}  // namespace halftone
