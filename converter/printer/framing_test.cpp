/*
 * Checks the exact bytes and the write boundaries of both printers' job headers and trailers. Each
 * test sends through an OutputChannel into a MemorySink, which keeps one string per write.
 * Splitting or merging a sendToOutput call therefore fails a test even when the byte stream stays
 * the same.
 */
#include <gtest/gtest.h>

#include "converter/printer/hp_framing.h"
#include "converter/printer/novajet_framing.h"

namespace printer {
namespace {

using namespace std::string_literals;

// The 23 writes are 1 set-up, 1 palette push, 16 palette entries, 1 raster set-up and 4 for the
// blank row. The s suffix keeps the zero bytes in the first string, which a plain literal would
// end at.
TEST(HpFraming, HeaderIsTwentyThreeWritesInOrder) {
  MemorySink sink;
  OutputChannel channel(sink);
  beginHpJob(channel, 9600, 2400, 300);
  // clang-format off
  const std::vector<std::string> expected = {
      "\x1B" "E\x1B%0BBP51PUPA0,0QL100\x1B%1A\x1B&a1N\x1B*v6W\x00\x00\x04\x08\x08\x08"s,
      "\x1B*p0P\x1B*t13J",
      "\x1B*v255a255b255c0I",
      "\x1B*v0a255b255c1I",
      "\x1B*v255a0b255c2I",
      "\x1B*v0a0b255c3I",
      "\x1B*v255a255b0c4I",
      "\x1B*v0a255b0c5I",
      "\x1B*v255a0b0c6I",
      "\x1B*v0a0b0c7I",
      "\x1B*v0a0b0c8I",
      "\x1B*v0a255b255c9I",
      "\x1B*v255a0b255c10I",
      "\x1B*v0a0b255c11I",
      "\x1B*v255a255b0c12I",
      "\x1B*v0a255b0c13I",
      "\x1B*v255a0b0c14I",
      "\x1B*v0a0b0c15I",
      "\x1B*r9600S\x1B*r2400T\x1B*b0M\x1B*t300R\x1B*r1A",
      "\x1B*b0V",
      "\x1B*b0V",
      "\x1B*b0V",
      "\x1B*b0W",
  };
  // clang-format on
  EXPECT_EQ(sink.writes(), expected);
}

TEST(HpFraming, NumbersAreWrittenInFullWithoutBlanks) {
  struct Case {
    int32_t width, length;
    int16_t resolution;
    std::string setUp;
  };
  const Case cases[] = {
      {0, 0, 75, "\x1B*r0S\x1B*r0T\x1B*b0M\x1B*t75R\x1B*r1A"},
      {10248, 2147483647, 300, "\x1B*r10248S\x1B*r2147483647T\x1B*b0M\x1B*t300R\x1B*r1A"},
  };
  for (const auto& c : cases) {
    MemorySink sink;
    OutputChannel channel(sink);
    beginHpJob(channel, c.width, c.length, c.resolution);
    // Stops the test before the index below could run past the end. Index 18 is the raster set-up,
    // after 1 + 1 + 16 writes.
    ASSERT_EQ(sink.writes().size(), 23u);
    EXPECT_EQ(sink.writes()[18], c.setUp);
  }
}

TEST(HpFraming, TrailerEndsRasterAndAdvancesThePage) {
  MemorySink sink;
  OutputChannel channel(sink);
  endHpJob(channel);
  EXPECT_EQ(sink.writes(), std::vector<std::string>{"\x1B*rC\x1B%0BPG;"});
}

TEST(NovaJetFraming, HeaderIsDeviceSetUpThenRasterSetUp) {
  MemorySink sink;
  OutputChannel channel(sink);
  beginNovaJetJob(channel, 9600, 2400, 150);
  ASSERT_EQ(sink.writes().size(), 2u);
  EXPECT_EQ(sink.writes()[0], "\x1B*t5698r25p4V\x1B*t5698r5p0V\x1B*t5698r21p1V\x1B*t5698r12p5V\x1B*t5698r13p1V");
  // Ends in r0A, where the HP header has r1A.
  EXPECT_EQ(sink.writes()[1], "\x1B*r9600S\x1B*r2400T\x1B*b0M\x1B*t150R\x1B*r0A");
}

TEST(NovaJetFraming, TrailerEndsRasterAndResets) {
  MemorySink sink;
  OutputChannel channel(sink);
  endNovaJetJob(channel);
  // The octal escape takes at most three digits, so E stays a letter; after \x1B it would be read
  // as another hex digit.
  EXPECT_EQ(sink.writes(), std::vector<std::string>{"\x1B*rC\033E"});
}

}  // namespace
}  // namespace printer
