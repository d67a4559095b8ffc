// The TIFFs other tools wrote, through whole runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "converter/driver/korvo_harness_test.h"

namespace driver {
namespace {

TEST(Samples, EachSampleIsPrintedOrRefusedAsItShouldBe) {
  const auto samples = testing_support::samplesFolder();
  ASSERT_TRUE(std::filesystem::exists(samples / "wizard-ii.tif")) << "no samples in " << samples;
  struct Case {
    const char* file;
    int status;
  } cases[] = {
      // clang-format off
      {"wizard-ii.tif", 0}, {"wizard-mm.tif", 0},     {"wizard-rows1.tif", 0},  {"netscape-gm.tif", 0},
      {"wizard-planar.tif", 10}, {"wizard-lzw.tif", 11}, {"wizard-rgb.tif", 10}, {"wizard-16bit.tif", 10},
      // clang-format on
  };
  std::map<std::string, std::string> printed;
  for (const auto& c : cases) {
    for (const char* printer : {"1", "2"}) {
      KorvoHarness h;
      std::filesystem::copy_file(samples / c.file, h.folder.path() / "IMAGE.TIF");
      EXPECT_EQ(h.korvo(std::string("IMAGE.TIF /FOUT.PRN /P") + printer), c.status) << c.file;
      if (c.status == 0) printed[std::string(c.file) + printer] = h.folder.read("OUT.PRN");
      // A layout Korvo refuses comes with what the image holds and the command that fixes it.
      if (c.status == 10 && std::string(c.file) != "wizard-rgb.tif") {
        EXPECT_EQ(h.run.farewell.size(), 1u) << c.file;
      }
    }
  }
  for (const char* printer : {"1", "2"}) {
    const std::string ii = printed["wizard-ii.tif" + std::string(printer)];
    EXPECT_GT(ii.size(), 1000u);
    EXPECT_EQ(printed["wizard-mm.tif" + std::string(printer)], ii);
    EXPECT_EQ(printed["wizard-rows1.tif" + std::string(printer)], ii);
  }
}

}  // namespace
}  // namespace driver
