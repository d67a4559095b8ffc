#include "converter/driver/run_sequence.h"

#include <gtest/gtest.h>

#include <random>

#include "converter/driver/korvo_harness_test.h"
#include "tests/reference/reference_model.h"
#include "tests/support/tiff_writer.h"

namespace driver {
namespace {

using testing_support::CmykTiff;

std::vector<uint8_t> asBytes(const std::string& s) { return {s.begin(), s.end()}; }

// Every output byte of many small jobs equals the plain model's: both
// byte orders, scaling up and down, every quality, duplex, gamma and
// brightness values, colour tables, both printer families.
TEST(RunSequence, PrinterDataMatchTheModelAcrossSwitches) {
  std::mt19937 random(1234);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const float gammas[] = {1.0f, 0.5f, 2.0f, 1.5f, 4.0f, 0.3f, -1.0f};
  const float brightnesses[] = {1.0f, 2.0f, 0.5f, 1.2f};
  for (int round = 0; round < 300; ++round) {
    KorvoHarness h;
    const int width = 1 + pick(40), length = 1 + pick(30);
    const bool mm = pick(2) == 1;
    // Some images claim more rows than the file holds: the rows past the
    // end read short and leave stale bytes, as they must.
    const int claimed = pick(4) == 0 ? length + 1 + pick(5) : length;
    auto tiff = CmykTiff{width, length}
                    .entry(testing_support::TiffEntry::longs(257, {static_cast<uint32_t>(claimed)}))
                    .bigEndian(mm)
                    .rowsPerStrip(1 + pick(length))
                    .cmykPixels([&](int x, int y) {
                      const auto v = [&](int s) { return static_cast<uint8_t>((x * 37 + y * 91 + s * 53 + round) * (s + 3) % 256); };
                      if ((x + y + round) % 7 == 0) return std::array<uint8_t, 4>{0, 0, 0, 0};
                      return std::array<uint8_t, 4>{v(0), v(1), v(2), v(3)};
                    })
                    .bytes();
    h.folder.write("IMG.TIF", tiff);
    reference::JobSettings s;
    s.printerModel = 1 + pick(2);
    s.resolution = std::array<int, 3>{75, 150, 300}[static_cast<size_t>(pick(3))];
    s.quality = 1 + pick(4);
    s.gamma = gammas[pick(7)];
    s.brightness = brightnesses[pick(4)];
    s.duplex = pick(3) == 0;
    std::string line = "IMG.TIF /P" + std::to_string(s.printerModel) + " /R" + std::to_string(s.resolution) + " /Q" +
                       std::to_string(s.quality) + " /FOUT.PRN";
    if (s.gamma != 1.0f) line += " /G" + std::to_string(s.gamma);
    if (s.brightness != 1.0f) line += " /B" + std::to_string(s.brightness);
    if (s.duplex) line += " /D";
    if (pick(3) == 0) {
      s.scaleText = "S" + std::to_string(1 + pick(3)) + "x" + std::to_string(1 + pick(2));
      // Keep the enlarged jobs small.
      if (s.resolution == 300) s.resolution = 75, line += " /R75";
      line += " /" + s.scaleText;
    }
    if (pick(4) == 0) {
      std::vector<uint8_t> table(2048);
      for (auto& b : table) b = static_cast<uint8_t>(random());
      h.folder.write("T.TBL", table);
      s.colorTable = table;
      line += " /TT.TBL";
    }
    const int status = h.korvo(line);
    ASSERT_EQ(status, 0) << line;
    const auto expected = reference::printerData(tiff, s);
    const auto actual = asBytes(h.folder.read("OUT.PRN"));
    size_t firstDifference = 0;
    while (firstDifference < actual.size() && firstDifference < expected.size() &&
           actual[firstDifference] == expected[firstDifference])
      ++firstDifference;
    EXPECT_TRUE(actual == expected) << line << " " << width << "x" << length << (mm ? " MM" : " II")
                                    << ": sizes " << actual.size() << " and " << expected.size()
                                    << ", first difference at byte " << firstDifference;
  }
}

}  // namespace
}  // namespace driver
