/*
 * Tests of sending strings to a printer port, against ports that answer from a script instead of
 * hardware. The scripted port hands out the listed status bytes one per attempt and takes whatever
 * comes after them, while its record of offered bytes shows the retries. A second port answers for
 * whole runs, so that calls can be counted. The last tests go through the sink and its channel,
 * where refusals become counts of cut strings and lost bytes, and check the wording for a refusal
 * status.
 */
#include "converter/printer/port_sink.h"

#include <gtest/gtest.h>

namespace printer {
namespace {

using platform::PrintAnswer;
using platform::ScriptedPrinterPort;

PortWrite send(platform::PrinterPort& port, std::string_view bytes) {
  return writePrinterPort(port, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Each status as the answer to a first attempt, and to both attempts.
TEST(WritePrinterPort, StatusTestIgnoresBusyAndAcknowledgeOnly) {
  struct Case {
    uint8_t status;
    bool succeeds;
  };
  // Bits 0x80 and 0x40 may take either value: 0x10 and 0x50 both reduce to 0x90 and pass. 0x18
  // becomes 0x98 and fails, and 0x80 fails because the selected bit 0x10 is missing.
  const Case cases[] = {
      {0x90, true},  {0xD0, true},  {0x10, true},  {0x50, true},  {0x18, false}, {0x30, false},
      {0x11, false}, {0x80, false}, {0x00, false}, {0x92, false}, {0x94, false}, {0xB8, false},
  };
  for (const auto& c : cases) {
    ScriptedPrinterPort once;
    once.statuses = {c.status};
    const PortWrite first = send(once, "AB");
    EXPECT_EQ(first.sent, 2u) << int{c.status};
    // The retry shows as a repeated byte: a refused A is offered again and then taken, so B
    // follows it.
    EXPECT_EQ(once.offered, c.succeeds ? "AB" : "AAB") << int{c.status};

    ScriptedPrinterPort twice;
    twice.statuses = {c.status, c.status};
    const PortWrite both = send(twice, "AB");
    EXPECT_EQ(both.sent, c.succeeds ? 2u : 0u) << int{c.status};
    EXPECT_EQ(twice.offered, c.succeeds ? "AB" : "AA") << int{c.status};
    if (!c.succeeds) {
      EXPECT_EQ(both.status, c.status);
    }
  }
}

TEST(WritePrinterPort, AByteThatFailsTwiceLosesTheRestOfItsStringOnly) {
  ScriptedPrinterPort port;
  // A and B are taken, C is refused on both attempts, and D and E are never offered.
  port.statuses = {0x90, 0x90, 0x18, 0x18};
  const PortWrite cut = send(port, "ABCDE");
  EXPECT_EQ(cut.sent, 2u);
  EXPECT_EQ(cut.status, 0x18);
  EXPECT_EQ(port.offered, "ABCC");
  // The next string starts afresh.
  const PortWrite next = send(port, "XY");
  EXPECT_EQ(next.sent, 2u);
  EXPECT_EQ(port.offered, "ABCCXY");
}

TEST(WritePrinterPort, AnEmptyStringMakesNoCall) {
  ScriptedPrinterPort port;
  EXPECT_EQ(send(port, "").sent, 0u);
  EXPECT_EQ(port.calls, 0);
}

// A port that answers for a whole run of bytes, as a host port does: it
// takes `take` bytes per call, then refuses from byte `stopAt` on.
class RunPort final : public platform::PrinterPort {
 public:
  PrintAnswer print(const uint8_t*, size_t n) override {
    ++calls;
    // A refusal answers for a single byte, the one at the front of what was offered.
    if (taken >= stopAt) return {1, platform::lpt::kSelected | platform::lpt::kIoError};
    const size_t run = std::min({n, take, stopAt - taken});
    taken += run;
    return {run, platform::lpt::kReady};
  }
  uint8_t status() override { return platform::lpt::kReady; }
  bool close() override { return true; }
  std::string describe() const override { return "run"; }
  size_t take = SIZE_MAX, stopAt = SIZE_MAX, taken = 0;
  int calls = 0;
};

TEST(WritePrinterPort, TakesRunsOfBytesInOneCall) {
  RunPort whole;
  const std::string row(100000, 'x');
  EXPECT_EQ(send(whole, row).sent, row.size());
  EXPECT_EQ(whole.calls, 1);

  RunPort shortWrites;
  shortWrites.take = 4096;
  EXPECT_EQ(send(shortWrites, row).sent, row.size());
  // 24 calls of 4096 take 98304 bytes, and the 25th takes the remaining 1696.
  EXPECT_EQ(shortWrites.calls, 25);

  // Taken up to byte 3, then refused twice.
  RunPort stops;
  stops.stopAt = 3;
  const PortWrite cut = send(stops, "ABCDEF");
  EXPECT_EQ(cut.sent, 3u);
  // One call takes ABC, then two are refused at D.
  EXPECT_EQ(stops.calls, 3);
  EXPECT_EQ(refusalText(cut.status), "I/O error");
}

TEST(PortSink, CountsTheStringsCutShortAndTheirLostBytes) {
  auto scripted = std::make_unique<ScriptedPrinterPort>();
  // The sink owns the port from here on, so this pointer is good only while the sink lives.
  auto* port = scripted.get();
  port->statuses = {0x90, 0x30, 0x30, 0x90, 0x90};
  PortSink sink(std::move(scripted));
  OutputChannel channel(sink);
  channel.sendToOutput(std::string_view("ABCD"));  // cut after A
  channel.sendToOutput(std::string_view("EF"));
  EXPECT_TRUE(channel.failed());
  EXPECT_EQ(channel.failedWrites(), 1u);
  EXPECT_EQ(sink.stringsCut(), 1u);
  // B, refused twice, is lost together with C and D. The last two statuses then serve E and F.
  EXPECT_EQ(sink.bytesLost(), 3u);
  EXPECT_EQ(refusalText(sink.lastRefusal()), "out of paper");
  EXPECT_EQ(port->offered, "ABBEF");
  port->closeSucceeds = false;
  channel.close();
  EXPECT_TRUE(port->closed);
}

TEST(RefusalText, NamesTheCauseTheStatusGives) {
  EXPECT_EQ(refusalText(0x30), "out of paper");
  EXPECT_EQ(refusalText(0x18), "I/O error");
  EXPECT_EQ(refusalText(0x11), "not answering");
  EXPECT_EQ(refusalText(0x80), "off line");
}

}  // namespace
}  // namespace printer
