#include "converter/driver/run_sequence.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "converter/driver/korvo_harness_test.h"
#include "tests/reference/reference_model.h"
#include "tests/support/tiff_writer.h"

namespace driver {
namespace {

using testing_support::CmykTiff;

std::vector<uint8_t> asBytes(const std::string& s) { return {s.begin(), s.end()}; }

// A job of random switches on a random image, and the model's settings for it.
struct RandomJob {
  std::vector<uint8_t> tiff;
  reference::JobSettings settings;
  std::vector<uint8_t> colorTable;  // written as T.TBL when the job names it
  std::string commandLine;
  std::string image;  // "W x L, byte order"
};

// Both byte orders, scaling up and down, every quality, duplex, gamma and
// brightness values, colour tables, both printer families; some images
// claim more rows than the file holds: the rows past the end read short
// and leave stale bytes, as they must.
RandomJob randomJob(std::mt19937& random, int round, int width, int length, bool sized = true) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const float gammas[] = {1.0f, 0.5f, 2.0f, 1.5f, 4.0f, 0.3f, -1.0f};
  const float brightnesses[] = {1.0f, 2.0f, 0.5f, 1.2f};
  RandomJob job;
  const bool mm = pick(2) == 1;
  const int claimed = pick(4) == 0 ? length + 1 + pick(5) : length;
  job.tiff = CmykTiff{width, length}
                 .entry(testing_support::TiffEntry::longs(257, {static_cast<uint32_t>(claimed)}))
                 .bigEndian(mm)
                 .rowsPerStrip(1 + pick(length))
                 .cmykPixels([&](int x, int y) {
                   const auto v = [&](int s) {
                     return static_cast<uint8_t>((x * 37 + y * 91 + s * 53 + round) * (s + 3) % 256);
                   };
                   if ((x + y + round) % 7 == 0) return std::array<uint8_t, 4>{0, 0, 0, 0};
                   return std::array<uint8_t, 4>{v(0), v(1), v(2), v(3)};
                 })
                 .bytes();
  job.image = std::to_string(width) + "x" + std::to_string(length) + (mm ? " MM" : " II");
  reference::JobSettings& s = job.settings;
  s.printerModel = 1 + pick(2);
  s.resolution = std::array<int, 3>{75, 150, 300}[static_cast<size_t>(pick(3))];
  s.quality = 1 + pick(4);
  s.gamma = gammas[pick(7)];
  s.brightness = brightnesses[pick(4)];
  s.duplex = pick(3) == 0;
  std::string& line = job.commandLine;
  line = "IMG.TIF /P" + std::to_string(s.printerModel) + " /R" + std::to_string(s.resolution) + " /Q" +
         std::to_string(s.quality) + " /FOUT.PRN";
  if (s.gamma != 1.0f) line += " /G" + std::to_string(s.gamma);
  if (s.brightness != 1.0f) line += " /B" + std::to_string(s.brightness);
  if (s.duplex) line += " /D";
  if (pick(3) == 0 && sized) {
    s.scaleText = "S" + std::to_string(1 + pick(3)) + "x" + std::to_string(1 + pick(2));
    // Keep the enlarged jobs small.
    if (s.resolution == 300) s.resolution = 75, line += " /R75";
    line += " /" + s.scaleText;
  }
  if (pick(4) == 0) {
    job.colorTable.resize(2048);
    for (auto& b : job.colorTable) b = static_cast<uint8_t>(random());
    s.colorTable = job.colorTable;
    line += " /TT.TBL";
  }
  return job;
}

// Runs the job with KORVO_THREADS set and checks every byte against the model's.
void expectTheModelsBytes(const RandomJob& job, const std::vector<uint8_t>& expected, const std::string& threads) {
  KorvoHarness h;
  h.machine.setEnvironment("KORVO_THREADS", threads);
  h.folder.write("IMG.TIF", job.tiff);
  if (!job.colorTable.empty()) h.folder.write("T.TBL", job.colorTable);
  const std::string where = job.commandLine + " " + job.image + ", KORVO_THREADS=" + threads;
  ASSERT_EQ(h.korvo(job.commandLine), 0) << where;
  const auto actual = asBytes(h.folder.read("OUT.PRN"));
  size_t firstDifference = 0;
  while (firstDifference < actual.size() && firstDifference < expected.size() &&
         actual[firstDifference] == expected[firstDifference])
    ++firstDifference;
  EXPECT_TRUE(actual == expected) << where << ": sizes " << actual.size() << " and " << expected.size()
                                  << ", first difference at byte " << firstDifference;
}

// Every output byte of many small jobs equals the plain model's, on the
// serial path and with the rows read and dithered on threads of their own.
// A size in cm or mm, or with a decimal comma, prints as the same size in
// inches does; a unit Korvo does not know is said on standard error.
TEST(RunSequence, SizesInCentimetresAndMillimetres) {
  const std::vector<uint8_t> image = testing_support::CmykTiff{40, 30}.bytes();
  std::map<std::string, std::string> printed;
  for (const char* size : {"/S8x6", "/S20.32cmx15.24cm", "/S203.2MMX152.4MM", "/S8x6in", "/S8,0x6"}) {
    KorvoHarness h;
    h.folder.write("IMG.TIF", image);
    ASSERT_EQ(h.korvo(std::string("IMG.TIF /P2 /R75 /FOUT.PRN ") + size), 0) << size;
    printed[size] = h.folder.read("OUT.PRN");
    EXPECT_EQ(printed[size], printed["/S8x6"]) << size;
  }
  KorvoHarness h;
  h.folder.write("IMG.TIF", image);
  EXPECT_EQ(h.korvo("IMG.TIF /P2 /R75 /FOUT.PRN /S24x18junk"), 9);
  ASSERT_EQ(h.run.farewell.size(), 1u);
  EXPECT_EQ(h.run.farewell[0],
            "Korvo: the size /S24X18JUNK has 18JUNK, which is no length: give inches, or cm or mm after each number "
            "(/S24x36, /S60cmx90cm)");
}

TEST(RunSequence, PrinterDataMatchTheModelAcrossSwitches) {
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    const int width = 1 + static_cast<int>(random() % 40u), length = 1 + static_cast<int>(random() % 30u);
    const RandomJob job = randomJob(random, round, width, length);
    const auto expected = reference::printerData(job.tiff, job.settings);
    for (const char* threads : {"1", "4"}) expectTheModelsBytes(job, expected, threads);
  }
}

// Rows wide enough to be dithered in stretches on several threads (at
// their own size: the scaled ones are the raster job's tests'): the
// model's bytes at every thread count.
TEST(RunSequence, WideJobsMatchTheModelAtEveryThreadCount) {
  std::mt19937 random(77);
  for (int round = 0; round < 12; ++round) {
    const int width = 1200 + static_cast<int>(random() % 3000u), length = 2 + static_cast<int>(random() % 14u);
    const RandomJob job = randomJob(random, round, width, length, false);
    const auto expected = reference::printerData(job.tiff, job.settings);
    for (const char* threads : {"1", "2", "3", "4", "8"}) expectTheModelsBytes(job, expected, threads);
  }
}

// Escape seen at a given line (every fifth line polls one key) ends the
// job there with the trailer: the same bytes at the port on every thread
// count, rows dithered ahead or not.
TEST(RunSequence, EscapeAtAGivenLineSendsTheSameBytesOnEveryThreadCount) {
  std::string serial;
  for (const char* threads : {"1", "2", "5", "9"}) {
    KorvoHarness h;
    h.machine.setEnvironment("KORVO_THREADS", threads);
    CmykTiff{2600, 400}
        .cmykPixels([](int x, int y) {
          return std::array<uint8_t, 4>{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 128,
                                        static_cast<uint8_t>(x ^ y)};
        })
        .writeFile(h.folder.path() / "IMG.TIF");
    for (int i = 0; i < 40; ++i) h.console.key('a');
    h.console.key(27, 1);  // at line 205
    EXPECT_EQ(h.korvo("IMG.TIF /P2"), platform::status::kStopped) << threads;
    const std::string job = h.folder.read("lpt1");
    EXPECT_EQ(job.substr(job.size() - 6), "\x1B*rC\033E") << threads;
    if (serial.empty()) {
      serial = job;
    } else {
      EXPECT_TRUE(job == serial) << "KORVO_THREADS=" << threads << ": " << job.size() << " bytes, serial "
                                 << serial.size();
    }
  }
}

}  // namespace
}  // namespace driver
