// The native job: a CMYK TIFF printed as Korvo prints it, its copies as
// Korvo's /C makes them, its refusals, and a stop between rows.
#include "printerapp/tiff_job.h"

#include <gtest/gtest.h>

#include "converter/printer/output_channel.h"
#include "printerapp/pixel_lines.h"
#include "tests/reference/reference_model.h"
#include "tests/support/memory_file.h"
#include "tests/support/tiff_writer.h"

namespace printerapp {
namespace {

using testing_support::CmykTiff;
using Outcome = TiffJobResult::Outcome;

// One run's result with the bytes its sink received, copied out so they outlive the sink.
struct Printed {
  TiffJobResult result;
  std::string bytes;
};

// Runs the job into memory with the identity colour table. The sink is expected closed on every
// path, so the refusal and stop tests check that too.
Printed print(const std::vector<uint8_t>& tiff, const PrintSettings& settings, int copies = 1,
              const TiffJobCallbacks& callbacks = {}) {
  testing_support::MemoryFile file(tiff);
  printer::MemorySink sink;
  Printed printed;
  printed.result = printTiff(file, settings, copies, halftone::ColorTable::identity(), sink, callbacks);
  EXPECT_TRUE(sink.closed());
  printed.bytes = sink.bytes();
  return printed;
}

// The reference model's output for the same TIFF, as a string to compare directly with what the
// sink took.
std::string korvo(const std::vector<uint8_t>& tiff, const reference::JobSettings& settings) {
  const auto bytes = reference::printerData(tiff, settings);
  return {bytes.begin(), bytes.end()};
}

TEST(TiffJob, PrintsAsKorvoDoes) {
  const auto tiff = CmykTiff{70, 33}.bytes();
  for (int printer : {1, 2}) {
    PrintSettings settings;
    settings.printerModel = static_cast<helpers::PrinterModel>(printer);
    settings.quality = 2;
    settings.resolution = 150;
    settings.gamma = 1.25f;
    const auto printed = print(tiff, settings);
    EXPECT_EQ(printed.result.outcome, Outcome::kPrinted);
    reference::JobSettings expected;
    expected.printerModel = printer, expected.quality = 2, expected.resolution = 150, expected.gamma = 1.25f;
    // The two settings structs are separate types, so each value set above has to be given to both
    // or the bytes differ.
    EXPECT_EQ(printed.bytes, korvo(tiff, expected)) << "printer " << printer;
  }
}

// The expected bytes come from a second TIFF: the pixels are cut out of the first, turned to
// black, put back at the same size and printed by the reference with its default settings.
TEST(TiffJob, MonochromePrintsTheBlackOfEveryPixel) {
  const auto image = CmykTiff{40, 12};
  PrintSettings settings;
  settings.monochrome = true;
  const auto printed = print(image.bytes(), settings);
  EXPECT_EQ(printed.result.outcome, Outcome::kPrinted);
  // The same pixels turned into black by the raster pages' conversion.
  const auto tiff = image.bytes();
  std::vector<uint8_t> cells(tiff.begin() + CmykTiff::kImageDataOffset,
                             tiff.begin() + CmykTiff::kImageDataOffset + 40 * 12 * 4);
  // Converts in place: 1920 bytes are 480 pixels of 4 bytes, and each cell overwrites its own
  // pixel.
  toCmykCells(PixelFormat::kCmyk, true, cells.data(), cells.size() / 4, cells.data());
  EXPECT_EQ(printed.bytes, korvo(CmykTiff{40, 12}.imageData(cells).bytes(), reference::JobSettings{}));
}

TEST(TiffJob, CopiesAreSheetsOfImagesSideBySide) {
  // 2000 dots: five fit across the 10680 of the paper, so seven copies take two sheets.
  const auto tiff = CmykTiff{2000, 6}.bytes();
  reference::JobSettings duplex;
  duplex.duplex = true;
  // The reference's duplex job stands for one sheet of images side by side.
  const std::string sheet = korvo(tiff, duplex);
  const auto seven = print(tiff, PrintSettings{}, 7);
  EXPECT_EQ(seven.result.outcome, Outcome::kPrinted);
  EXPECT_EQ(seven.result.sheets, 2);
  // The second sheet is as full as the first, though only two of the seven copies were still due:
  // 5 + 5 images are printed.
  EXPECT_EQ(seven.bytes, sheet + sheet);
  EXPECT_EQ(print(tiff, PrintSettings{}, 5).bytes, sheet);
  // A single copy matches the plain job, not the side-by-side one.
  EXPECT_EQ(print(tiff, PrintSettings{}, 1).bytes, korvo(tiff, reference::JobSettings{}));
  // Wider than the paper: no copy fits across.
  EXPECT_EQ(print(CmykTiff{11000, 2}.bytes(), PrintSettings{}, 2).result.outcome, Outcome::kRefused);
  // A 60-inch NovaJet lays out 59.6 inches: eight fit across.
  PrintSettings wide;
  wide.paperWidth = 60 * kHundredthsPerInch;
  // 59.6 inches at 300 dpi are 17880 dots: eight images take 16000, a ninth would need 18000.
  duplex.printableInches = 59.6f;
  EXPECT_EQ(print(tiff, wide, 8).bytes, korvo(tiff, duplex));
}

// Checks both sides of the limit. A single image may fill all 10800 dots, while copies are laid
// out within 10680.
TEST(TiffJob, AnImageWiderThanThePaperIsRefused) {
  // At 300 dpi 36-inch paper is 10800 dots: Korvo would send 10801 and the
  // printer lose the rest.
  EXPECT_EQ(print(CmykTiff{10800, 2}.bytes(), PrintSettings{}).result.outcome, Outcome::kPrinted);
  const auto refused = print(CmykTiff{10801, 2}.bytes(), PrintSettings{});
  EXPECT_EQ(refused.result.outcome, Outcome::kRefused);
  EXPECT_EQ(refused.result.message, "The image is 10801 dots wide: the paper is 10800 dots wide at 300 dpi");
  EXPECT_TRUE(refused.bytes.empty());
}

TEST(TiffJob, RefusesWhatKorvoRefusesAndSendsNothing) {
  const std::vector<uint8_t> notTiff{'P', 'K', 3, 4};
  // Apart from the first, each is a 16 x 8 image with one property changed. Tag 256 is the width
  // and 257 the length.
  const std::vector<std::vector<uint8_t>> files = {
      notTiff,
      CmykTiff{16, 8}.compression(5).bytes(),
      CmykTiff{16, 8}.samples(5).bytes(),
      CmykTiff{16, 8}.bits(16).bytes(),
      CmykTiff{16, 8}.entry(testing_support::TiffEntry::longs(256, {0})).bytes(),
      CmykTiff{16, 8}.entry(testing_support::TiffEntry::longs(256, {16383})).bytes(),
      CmykTiff{16, 8}.entry(testing_support::TiffEntry::longs(257, {0})).bytes(),
  };
  for (const auto& file : files) {
    const auto printed = print(file, PrintSettings{});
    EXPECT_EQ(printed.result.outcome, Outcome::kRefused) << printed.result.message;
    EXPECT_FALSE(printed.result.message.empty());
    EXPECT_TRUE(printed.bytes.empty());
  }
  // The loop asks only for some message; this case pins the exact text.
  EXPECT_EQ(print(CmykTiff{16, 8}.compression(5).bytes(), PrintSettings{}).result.message,
            "Errcode 11: Compressed Tiff not yet supported");
}

TEST(TiffJob, AStopEndsTheSheetWithTheTrailer) {
  const auto tiff = CmykTiff{64, 40}.bytes();
  TiffJobCallbacks callbacks;
  int rows = 0;
  // True on the tenth call alone, so a job that ignored that answer would run to its end and fail
  // the test.
  callbacks.stopRequested = [&] { return ++rows == 10; };
  const auto printed = print(tiff, PrintSettings{}, 1, callbacks);
  EXPECT_EQ(printed.result.outcome, Outcome::kStopped);
  const std::string whole = korvo(tiff, reference::JobSettings{});
  const std::string trailer = "\x1b*rC\x1b%0BPG;";
  // Has to be fatal: with fewer bytes than the trailer, the subtractions below would wrap around.
  ASSERT_TRUE(printed.bytes.ends_with(trailer));
  EXPECT_LT(printed.bytes.size(), whole.size());
  // Up to the trailer, the stopped job is an exact beginning of the whole one.
  EXPECT_EQ(whole.substr(0, printed.bytes.size() - trailer.size()),
            printed.bytes.substr(0, printed.bytes.size() - trailer.size()));
}

}  // namespace
}  // namespace printerapp
