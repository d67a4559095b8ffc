// The colour tables kept in the state folder: names, whole 2048-byte
// files only, and what a broken or missing file gives.
#include "printerapp/color_table_library.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_folder.h"

namespace printerapp {
namespace {

TEST(ColorTableNames, AreKeywordsMadeFromFileNames) {
  EXPECT_EQ(colorTableNameFor("Photo Glossy.Tbl"), "photo-glossy");
  EXPECT_EQ(colorTableNameFor("C:\\TABLES\\KORVO.TBL"), "korvo");
  EXPECT_EQ(colorTableNameFor("/a/b/matte_v2.1.tbl"), "matte_v2.1");
  EXPECT_EQ(colorTableNameFor("--x--.tbl"), "x");
  EXPECT_EQ(colorTableNameFor("none.tbl"), "none-table");
  EXPECT_EQ(colorTableNameFor("***.tbl"), "");
  EXPECT_EQ(colorTableNameFor(std::string(60, 'a') + ".tbl").size(), 40u);
  EXPECT_TRUE(isColorTableName("photo-glossy"));
  EXPECT_FALSE(isColorTableName("none"));
  EXPECT_FALSE(isColorTableName("../etc"));
  EXPECT_FALSE(isColorTableName("a/b"));
  EXPECT_FALSE(isColorTableName("-x"));
  EXPECT_FALSE(isColorTableName(""));
}

TEST(ColorTableLibrary, StoresLoadsListsAndRemovesWholeTables) {
  testing_support::TempFolder folder;
  const ColorTableLibrary library((folder.path() / "tables").string());
  EXPECT_TRUE(library.names().empty());
  std::vector<uint8_t> bytes(2048, 0);
  bytes[8 * 128 + 2] = 64;  // magenta at 128 prints at 64
  EXPECT_EQ(library.store("matte", bytes), "");
  EXPECT_EQ(library.store("glossy", std::vector<uint8_t>(2048, 1)), "");
  EXPECT_EQ(library.names(), (std::vector<std::string>{"glossy", "matte"}));
  const auto table = library.load("matte");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->level(halftone::kMagenta, 128), 64);
  EXPECT_EQ(library.load("none")->level(halftone::kCyan, 77), 77);

  // A name taken is kept unless replacing is asked for.
  const std::vector<uint8_t> other(2048, 3);
  EXPECT_NE(library.store("matte", other).find("already"), std::string::npos);
  EXPECT_EQ(library.load("matte")->level(halftone::kMagenta, 128), 64);
  EXPECT_EQ(library.store("glossy", other, true), "");
  EXPECT_EQ(*library.bytes("glossy"), other);

  EXPECT_EQ(library.store("short", std::vector<uint8_t>(2047, 0)),
            "A colour table is exactly 2048 bytes; this file has 2047");
  EXPECT_NE(library.store("../escape", bytes), "");
  EXPECT_FALSE(library.load("short"));
  EXPECT_FALSE(library.load("missing"));
  EXPECT_FALSE(library.load("../tables/matte"));

  // A file put there by hand of the wrong size is listed but not loaded.
  std::ofstream(folder.path() / "tables" / "long.tbl") << std::string(2049, 'x');
  EXPECT_FALSE(library.load("long"));

  EXPECT_TRUE(library.remove("matte"));
  EXPECT_FALSE(library.remove("matte"));
  EXPECT_EQ(library.names(), (std::vector<std::string>{"glossy", "long"}));
}

}  // namespace
}  // namespace printerapp
