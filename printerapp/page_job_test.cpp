// A page fed line by line gives the bytes Korvo makes of a TIFF with the
// same pixels (the reference model of the whole conversion is the judge),
// for both printers and every setting a job can change; a page cut short
// ends with the rows so far and the trailer.
#include "printerapp/page_job.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/reference/reference_model.h"
#include "tests/support/tiff_writer.h"

namespace printerapp {
namespace {

using testing_support::CmykTiff;

// A computed image whose channels vary in different ways. The third is 0 left of column 20 and the
// fourth is 0 down to row 30, so some areas lack an ink. Pixel (10, 2) is {76, 20, 0, 0}.
std::array<uint8_t, 4> photo(int x, int y) {
  return {static_cast<uint8_t>((x * 7 + y * 3) % 256), static_cast<uint8_t>((x * y) % 251),
          static_cast<uint8_t>(x < 20 ? 0 : (255 - y * 5) % 256), static_cast<uint8_t>(y > 30 ? x % 97 : 0)};
}

// The same pixels as the reference TIFF made from photo(), row by row with four bytes each: 61 by
// 45 pixels give 10980 bytes.
std::vector<uint8_t> cmykLines(int width, int height) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto p = photo(x, y);
      pixels.insert(pixels.end(), p.begin(), p.end());
    }
  return pixels;
}

// An empty vector stands for no table, so one value can describe the choice to both the page job
// and the reference model.
halftone::ColorTable tableOf(const std::vector<uint8_t>& bytes) {
  return bytes.empty() ? halftone::ColorTable::identity() : halftone::ColorTable::fromFileBytes(bytes);
}

// A colour table that bends every ink differently.
std::vector<uint8_t> bentTable() {
  // The file layout is 256 levels of four inks, two bytes each with the low byte first, 2048 bytes
  // in all.
  std::vector<uint8_t> bytes;
  for (int s = 0; s < 256; ++s)
    for (int ink = 0; ink < 4; ++ink) {
      // Level 200 becomes 100, 55, 156 and 240. The last ink passes 255 near the top: level 255
      // gives 295, stored as 0x27 0x01, so the high byte is exercised too.
      const int level = ink == 0 ? s / 2 : ink == 1 ? 255 - s : ink == 2 ? s * s / 255 : s + 40;
      bytes.push_back(static_cast<uint8_t>(level & 0xFF));
      bytes.push_back(static_cast<uint8_t>((level >> 8) & 0xFF));
    }
  return bytes;
}

// How a test hands a page its lines: one at a time (addLine), or for the
// job to read itself (printLines).
enum class Feed { kPushed, kRead };
constexpr Feed kFeeds[] = {Feed::kPushed, Feed::kRead};
const char* feedName(Feed feed) { return feed == Feed::kPushed ? "pushed" : "read"; }

// The first `count` lines of a page in memory, for a job to read.
class MemoryLines final : public PageLines {
 public:
  MemoryLines(const std::vector<uint8_t>& pixels, size_t lineBytes, int count)
      : pixels_(pixels), lineBytes_(lineBytes), count_(count) {}
  bool readLine(uint8_t* into) override {
    if (read_ >= count_) return false;
    std::memcpy(into, pixels_.data() + lineBytes_ * static_cast<size_t>(read_++), lineBytes_);
    return true;
  }
  int read() const { return read_; }

 private:
  const std::vector<uint8_t>& pixels_;
  size_t lineBytes_;
  int count_, read_ = 0;
};

// Hands a page job the lines of a page (the first `lines` of them).
void feedPage(PageJob& page, Feed feed, const std::vector<uint8_t>& pixels, size_t lineBytes, int lines) {
  if (feed == Feed::kRead) {
    MemoryLines memory(pixels, lineBytes, lines);
    page.printLines(memory, [] { return true; });
    return;
  }
  for (int y = 0; y < lines; ++y) page.addLine(y, pixels.data() + lineBytes * static_cast<size_t>(y));
}

// Feeds the lines of a page (the first `lines` of them) to a page job.
std::string printPage(const PrintSettings& settings, int width, int height, PixelFormat format,
                      const std::vector<uint8_t>& pixels, const halftone::ColorTable& table, int lines = -1,
                      int threads = 0, Feed feed = Feed::kPushed) {
  printer::MemorySink sink;
  PageJob page(settings, width, height, format, table, sink, threads);
  page.sendHeader();
  feedPage(page, feed, pixels, bytesPerPixel(format) * static_cast<size_t>(width), lines < 0 ? height : lines);
  page.finish();
  EXPECT_EQ(page.whole(), lines < 0 || lines == height);
  EXPECT_EQ(page.linesReceived(), lines < 0 ? height : lines);
  EXPECT_TRUE(sink.closed());
  return sink.bytes();
}

// `printer` is the number behind helpers::PrinterModel, cast in the loop below, while the
// reference model takes it as it is.
struct Case {
  const char* name;
  int printer, resolution, quality;
  float gamma, brightness;
  bool table;
  int width, height;
};

TEST(PageJob, GivesKorvosBytesForEverySetting) {
  const Case cases[] = {
      {"HP defaults", 1, 300, 1, 1.0f, 1.0f, false, 61, 45},
      {"NovaJet defaults", 2, 300, 1, 1.0f, 1.0f, false, 61, 45},
      {"HP colour table", 1, 300, 1, 1.0f, 1.0f, true, 61, 45},
      {"NovaJet colour table", 2, 300, 1, 1.0f, 1.0f, true, 61, 45},
      {"HP gamma and brightness", 1, 300, 1, 1.7f, 0.8f, false, 61, 45},
      {"NovaJet gamma, brightness and table", 2, 300, 1, 0.6f, 1.3f, true, 61, 45},
      {"draft: every third row", 1, 300, 3, 1.0f, 1.0f, false, 61, 46},
      {"normal: every second row", 2, 300, 2, 1.0f, 1.0f, false, 61, 45},
      {"150 dpi", 1, 150, 1, 1.0f, 1.0f, false, 40, 30},
      {"75 dpi", 2, 75, 1, 1.0f, 1.0f, false, 40, 30},
      {"one byte wide", 1, 300, 1, 1.0f, 1.0f, false, 8, 5},
      {"one line", 2, 300, 1, 1.0f, 1.0f, false, 33, 1},
      {"width not a multiple of 8", 1, 300, 2, 1.0f, 1.0f, true, 53, 7},
  };
  for (const auto& c : cases) {
    PrintSettings settings;
    settings.printerModel = static_cast<helpers::PrinterModel>(c.printer);
    settings.resolution = static_cast<int16_t>(c.resolution);
    settings.quality = static_cast<int16_t>(c.quality);
    settings.gamma = c.gamma;
    settings.brightness = c.brightness;
    const auto table = c.table ? bentTable() : std::vector<uint8_t>{};
    reference::JobSettings korvo;
    korvo.printerModel = c.printer, korvo.resolution = c.resolution, korvo.quality = c.quality;
    korvo.gamma = c.gamma, korvo.brightness = c.brightness, korvo.colorTable = table;
    const auto expected = reference::printerData(CmykTiff{c.width, c.height}.cmykPixels(photo).bytes(), korvo);
    for (const Feed feed : kFeeds) {
      const std::string bytes = printPage(settings, c.width, c.height, PixelFormat::kCmyk, cmykLines(c.width, c.height),
                                          tableOf(table), -1, 0, feed);
      EXPECT_EQ(bytes, std::string(expected.begin(), expected.end())) << c.name << ", " << feedName(feed);
    }
  }
}

TEST(PageJob, RgbAndGrayLinesPrintAsTheirCmykCells) {
  const int width = 50, height = 20;
  std::vector<uint8_t> rgb, gray;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      rgb.insert(rgb.end(),
                 {static_cast<uint8_t>(x * 5), static_cast<uint8_t>(255 - y * 9), static_cast<uint8_t>(x * y)});
      gray.push_back(static_cast<uint8_t>(x * 4 + y));
    }
  for (const auto& [format, pixels] : {std::pair{PixelFormat::kRgb, rgb}, std::pair{PixelFormat::kGray, gray}}) {
    std::vector<uint8_t> cells(4 * static_cast<size_t>(width) * height);
    toCmykCells(format, false, pixels.data(), cells.size() / 4, cells.data());
    const auto tiff = CmykTiff{width, height}.imageData(cells).bytes();
    const auto expected = reference::printerData(tiff, reference::JobSettings{});
    EXPECT_EQ(printPage(PrintSettings{}, width, height, format, pixels, halftone::ColorTable::identity()),
              std::string(expected.begin(), expected.end()));
  }
}

// Counts the raster rows of an HP job: each ends with ESC*b<n>W.
int rowCount(const std::string& job) {
  // The data after each command is jumped over by its length, so bytes in it that look like a
  // command are not counted. For ESC*b3W at position 0, `end` is 4 and `at` becomes 7, the last
  // data byte; the search goes on from 8.
  int rows = 0;
  for (size_t at = job.find("\x1b*b"); at != std::string::npos; at = job.find("\x1b*b", at + 1)) {
    size_t end = at + 3;
    while (end < job.size() && std::isdigit(static_cast<unsigned char>(job[end]))) ++end;
    if (end < job.size() && job[end] == 'W') {
      ++rows;
      at = end + std::stoul(job.substr(at + 3, end - at - 3));
    } else if (end < job.size() && job[end] == 'V') {
      // Data sent with V belongs to a row that a later W ends, so it is skipped without being
      // counted.
      at = end + std::stoul(job.substr(at + 3, end - at - 3));
    }
  }
  return rows;
}

const std::string kHpTrailer = "\x1b*rC\x1b%0BPG;";

TEST(PageJob, APageCutShortEndsWithTheRowsSoFarAndTheTrailer) {
  const int width = 40, height = 30;
  const auto pixels = cmykLines(width, height);
  for (const Feed feed : kFeeds) {
    const std::string whole = printPage(PrintSettings{}, width, height, PixelFormat::kCmyk, pixels,
                                        halftone::ColorTable::identity(), -1, 0, feed);
    const std::string cut = printPage(PrintSettings{}, width, height, PixelFormat::kCmyk, pixels,
                                      halftone::ColorTable::identity(), 12, 0, feed);
    // The header's blank row, then one row per line that came.
    EXPECT_EQ(rowCount(whole), 1 + height) << feedName(feed);
    EXPECT_EQ(rowCount(cut), 1 + 12) << feedName(feed);
    EXPECT_TRUE(cut.ends_with(kHpTrailer)) << feedName(feed);
    // Everything before the trailer is what the whole page sent first.
    EXPECT_EQ(whole.substr(0, cut.size() - kHpTrailer.size()), cut.substr(0, cut.size() - kHpTrailer.size()))
        << feedName(feed);
  }
}

TEST(PageJob, OnlyThePrintedAreaOfAPageIsPrinted) {
  // A 61 x 45 picture inside a page of 75 x 60 with margins of 7 dots:
  // the page prints as the picture alone, and is whole once the last
  // printed line has come.
  const int width = 61, height = 45, margin = 7;
  const auto picture = cmykLines(width, height);
  PageArea area;
  area.pageWidth = width + 2 * margin, area.pageHeight = height + 2 * margin + 1;
  area.left = area.top = margin, area.width = width, area.height = height;
  std::vector<uint8_t> page(4 * static_cast<size_t>(area.pageWidth) * static_cast<size_t>(area.pageHeight), 0xEE);
  for (int y = 0; y < height; ++y)
    std::memcpy(page.data() + 4 * static_cast<size_t>((y + margin) * area.pageWidth + margin),
                picture.data() + 4 * static_cast<size_t>(y * width), 4 * static_cast<size_t>(width));
  const std::string expected =
      printPage(PrintSettings{}, width, height, PixelFormat::kCmyk, picture, halftone::ColorTable::identity());
  for (const Feed feed : kFeeds) {
    printer::MemorySink sink;
    PageJob job(PrintSettings{}, area, PixelFormat::kCmyk, halftone::ColorTable::identity(), sink);
    job.sendHeader();
    // Handed in up to the last printed line; read to the page's end.
    feedPage(job, feed, page, 4 * static_cast<size_t>(area.pageWidth),
             feed == Feed::kPushed ? margin + height : area.pageHeight);
    EXPECT_TRUE(job.whole());
    EXPECT_EQ(job.linesReceived(), feed == Feed::kPushed ? margin + height : area.pageHeight);
    EXPECT_EQ(job.height(), area.pageHeight);
    job.finish();
    EXPECT_EQ(sink.bytes(), expected) << feedName(feed);
  }
}

TEST(PageJob, LinesOutOfOrderOrPastTheEndAreIgnored) {
  const int width = 16, height = 4;
  const auto pixels = cmykLines(width, height);
  printer::MemorySink sink;
  PageJob page(PrintSettings{}, width, height, PixelFormat::kCmyk, halftone::ColorTable::identity(), sink);
  page.sendHeader();
  page.addLine(1, pixels.data());
  page.addLine(0, pixels.data());
  page.addLine(0, pixels.data());
  EXPECT_EQ(page.linesReceived(), 1);
  for (int y = 1; y < 6; ++y) page.addLine(y, pixels.data() + 64 * static_cast<size_t>(std::min(y, 3)));
  EXPECT_EQ(page.linesReceived(), height);
  EXPECT_TRUE(page.whole());
}

// A page wide enough for stretches, its lines handed to the dithering
// threads as they come: the serial job's bytes at every thread count, for
// a whole page and for one cut short (the rows still in flight go out
// before the trailer).
TEST(PageJob, OnThreadsGivesTheSerialBytes) {
  const int width = 2700, height = 40;
  PrintSettings settings;
  settings.quality = 2;
  const auto pixels = cmykLines(width, height);
  const auto table = halftone::ColorTable::identity();
  for (const int lines : {height, 17}) {
    const std::string serial = printPage(settings, width, height, PixelFormat::kCmyk, pixels, table, lines, 1);
    for (const Feed feed : kFeeds)
      for (const int threads : {1, 2, 3, 5})
        EXPECT_TRUE(printPage(settings, width, height, PixelFormat::kCmyk, pixels, table, lines, threads, feed) ==
                    serial)
            << lines << " lines, " << threads << " threads, " << feedName(feed);
  }
}

// A page whose job reads its lines stops where it is told to (a cancel),
// serially and on threads: the rows sent so far, then the trailer, and no
// more lines read than the rows in flight took.
TEST(PageJob, APageThatReadsItsLinesStopsWhenTold) {
  const int width = 2700, height = 200;
  const auto pixels = cmykLines(width, height);
  const auto table = halftone::ColorTable::identity();
  const std::string whole = printPage(PrintSettings{}, width, height, PixelFormat::kCmyk, pixels, table, -1, 1);
  for (const int threads : {1, 3}) {
    printer::MemorySink sink;
    PageJob page(PrintSettings{}, width, height, PixelFormat::kCmyk, table, sink, threads);
    page.sendHeader();
    MemoryLines lines(pixels, 4 * static_cast<size_t>(width), height);
    int asked = 0;
    page.printLines(lines, [&] { return ++asked <= 20; });
    page.finish();
    EXPECT_EQ(asked, 21);
    EXPECT_FALSE(page.whole());
    EXPECT_EQ(page.linesReceived(), lines.read());
    EXPECT_LT(lines.read(), 100) << threads << " threads";
    const std::string bytes = sink.bytes();
    ASSERT_TRUE(bytes.ends_with(kHpTrailer)) << threads << " threads";
    EXPECT_EQ(rowCount(bytes), 1 + 20) << threads << " threads";
    const size_t sent = bytes.size() - kHpTrailer.size();
    EXPECT_EQ(bytes.substr(0, sent), whole.substr(0, sent)) << threads << " threads";
  }
}

TEST(PageJob, AFailingPrinterIsReported) {
  const auto pixels = cmykLines(16, 8);
  for (const Feed feed : kFeeds) {
    printer::MemorySink sink;
    sink.failFromWrite(25);  // the HP header is 23 writes
    PageJob page(PrintSettings{}, 16, 8, PixelFormat::kCmyk, halftone::ColorTable::identity(), sink);
    page.sendHeader();
    EXPECT_FALSE(page.outputFailed());
    feedPage(page, feed, pixels, 64, 8);
    EXPECT_TRUE(page.outputFailed()) << feedName(feed);
  }
}

// A job reading its lines stops at a printer that takes no more: the rest
// of the page is not read.
TEST(PageJob, APageThatReadsItsLinesStopsAtAFailingPrinter) {
  const int width = 2700, height = 300;
  const auto pixels = cmykLines(width, height);
  for (const int threads : {1, 3}) {
    printer::MemorySink sink;
    sink.failFromWrite(40);
    PageJob page(PrintSettings{}, width, height, PixelFormat::kCmyk, halftone::ColorTable::identity(), sink, threads);
    page.sendHeader();
    MemoryLines lines(pixels, 4 * static_cast<size_t>(width), height);
    page.printLines(lines, [] { return true; });
    page.finish();
    EXPECT_TRUE(page.outputFailed());
    EXPECT_LT(lines.read(), 100) << threads << " threads";
  }
}

}  // namespace
}  // namespace printerapp
