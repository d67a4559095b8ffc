#include "converter/halftone/source_line_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace halftone {
namespace {

// Source rows in memory: pixel x of row r is (r, x, r + x, 1); rows listed
// in `shortRows` deliver only their first `shortBytes` bytes. Remembers the
// rows asked for.
class RowsInMemory final : public LineSource {
 public:
  explicit RowsInMemory(int32_t width) : width_(width) {}
  size_t readRow(int32_t row, uint8_t* into, size_t bytes) override {
    asked.push_back(row);
    const size_t deliver = std::find(shortRows.begin(), shortRows.end(), row) != shortRows.end() ? shortBytes : bytes;
    for (size_t i = 0; i < deliver; ++i) into[i] = byteOf(row, static_cast<int32_t>(i / 4), static_cast<int>(i % 4));
    return deliver;
  }
  static uint8_t byteOf(int32_t row, int32_t x, int ink) {
    const int values[] = {row, x, row + x, 1};
    return static_cast<uint8_t>(values[ink]);
  }

  std::vector<int32_t> asked;
  std::vector<int32_t> shortRows;
  size_t shortBytes = 0;

 private:
  int32_t width_;
};

// The cyan byte (the source row) and the magenta byte (the source pixel) of
// every cell of every line fed, one text per line: "r:x x x".
std::vector<std::string> feedAll(RowsInMemory& source, const FeedShape& shape, bool readAhead,
                                 std::vector<int32_t>* counters = nullptr) {
  SourceLineFeed feed(source, shape, readAhead ? StartThread(plainThread) : StartThread());
  CmykLine next(shape.outputWidth), current(shape.outputWidth);
  std::vector<std::string> lines;
  while (feed.feedNextLine(next, current)) {
    std::string text = std::to_string(next.at(0, kCyan)) + ":";
    for (int32_t x = 0; x < shape.outputWidth; ++x) text += " " + std::to_string(next.at(x, kMagenta));
    lines.push_back(text);
    if (counters) counters->push_back(feed.schedule().lineCounter());
    std::swap(current, next);
  }
  return lines;
}

TEST(SourceLineFeed, FollowsTheRowScheduleWithAndWithoutReadingAhead) {
  struct Case {
    const char* what;
    FeedShape shape;
    std::vector<std::string> lines;
    std::vector<int32_t> rowsRead;
  };
  const Case cases[] = {
      {"unscaled", {3, 3, 1.0f, 1, 3}, {"0: 0 1 2", "1: 0 1 2", "2: 0 1 2"}, {0, 1, 2}},
      // Quality 2: every other source row, the counter steps by 2 and ends at the length or past it.
      {"quality 2", {3, 3, 1.0f, 2, 5}, {"0: 0 1 2", "2: 0 1 2", "4: 0 1 2"}, {0, 2, 4}},
      // Enlarged twice: each source row read once and its scaled line taken twice.
      {"enlarged", {2, 4, 2.0f, 1, 4}, {"0: 0 0 1 1", "0: 0 0 1 1", "1: 0 0 1 1", "1: 0 0 1 1"}, {0, 1}},
      // Halved: every other row and every other pixel.
      {"halved", {6, 3, 0.5f, 1, 3}, {"0: 0 2 4", "2: 0 2 4", "4: 0 2 4"}, {0, 2, 4}},
      // Enlarged with quality 2: the rows advance by 1 source row per computed row.
      {"enlarged, quality 2", {2, 4, 2.0f, 2, 4}, {"0: 0 0 1 1", "1: 0 0 1 1"}, {0, 1}},
  };
  for (const auto& c : cases) {
    for (const bool readAhead : {false, true}) {
      RowsInMemory source(c.shape.sourceWidth);
      EXPECT_EQ(feedAll(source, c.shape, readAhead), c.lines) << c.what << (readAhead ? ", read ahead" : "");
      EXPECT_EQ(source.asked, c.rowsRead) << c.what << (readAhead ? ", read ahead" : "");
    }
  }
}

TEST(SourceLineFeed, TheLineCounterStepsByTheQuality) {
  RowsInMemory source(2);
  std::vector<int32_t> counters;
  feedAll(source, {2, 2, 1.0f, 3, 7}, false, &counters);
  EXPECT_EQ(counters, (std::vector<int32_t>{3, 6, 9}));
}

// A short read leaves what one line buffer would still hold: without
// scaling the line being dithered (with its error shares), with scaling the
// previous source row.
TEST(SourceLineFeed, UnscaledShortReadKeepsTheCurrentLine) {
  for (const bool readAhead : {false, true}) {
    RowsInMemory source(3);
    source.shortRows = {1};
    source.shortBytes = 4;  // the first pixel only
    SourceLineFeed feed(source, {3, 3, 1.0f, 1, 2}, readAhead ? StartThread(plainThread) : StartThread());
    CmykLine next(3), current(3);
    ASSERT_TRUE(feed.feedNextLine(next, current));
    std::swap(current, next);
    current.setCell(2, 9, 9, 9, 9);  // as if error shares had changed it
    ASSERT_TRUE(feed.feedNextLine(next, current));
    EXPECT_EQ(next.at(0, kCyan), 1);
    EXPECT_EQ(next.at(1, kCyan), 0);  // row 0's byte
    EXPECT_EQ(next.at(2, kCyan), 9);  // the current line's byte
  }
}

TEST(SourceLineFeed, ScaledShortReadKeepsThePreviousSourceRow) {
  RowsInMemory source(2);
  source.shortRows = {1};
  source.shortBytes = 4;
  SourceLineFeed feed(source, {2, 4, 2.0f, 1, 4});
  CmykLine next(4), current(4);
  std::vector<int> cyan;
  while (feed.feedNextLine(next, current)) {
    for (int32_t x = 0; x < 4; ++x) cyan.push_back(next.at(x, kCyan));
    std::swap(current, next);
  }
  // Rows 0, 0, 1, 1; pixel 1 of row 1 kept row 0's cyan byte 0.
  EXPECT_EQ(cyan, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0}));
}

}  // namespace
}  // namespace halftone
