// The terminal input parser: keys, mouse reports and UTF-8 text in chunks,
// with quiet times between them.
//
// Input: chunks, each a length byte, that many bytes for feed(), and an
// idle byte; the idle byte times 2 is the quiet time in milliseconds handed
// to timeout() after the chunk (below 50 it settles nothing).
//
// Checked: mouse reports stay inside the 80 x 25 picture in whole cells and
// name only buttons 1, 2 and 4; no event appears without a byte or a
// timeout to cause it; after a timeout of 50 ms or more nothing is held
// back; and how the bytes are cut into chunks changes nothing: one parser
// fed every byte alone, with the same settling timeouts, gives the same
// events.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/host/terminal_input.h"

namespace {

using fuzzing::check;
using platform::TerminalEvent;
using platform::TerminalInputParser;

void checkEvents(const std::vector<TerminalEvent>& events) {
  for (const auto& e : events) {
    if (e.kind != TerminalEvent::Kind::kMouse) continue;
    check(e.mouse.x >= 0 && e.mouse.x <= 632 && e.mouse.x % 8 == 0, "mouse x in whole cells of the picture");
    check(e.mouse.y >= 0 && e.mouse.y <= 192 && e.mouse.y % 8 == 0, "mouse y in whole cells of the picture");
    check((e.mouse.buttons & ~7) == 0, "mouse buttons 1, 2 and 4 only");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzInput in(data, size);
  TerminalInputParser chunked, byteByByte;
  std::vector<TerminalEvent> chunkedEvents, singleEvents;
  size_t bytesFed = 0, settlingTimeouts = 0;

  while (!in.atEnd()) {
    const std::string_view bytes = in.take(in.byte());
    const int idleMs = 2 * in.byte();
    chunked.feed(bytes);
    for (char c : bytes) byteByByte.feed(std::string_view(&c, 1));
    bytesFed += bytes.size();
    chunked.timeout(idleMs);
    if (idleMs >= TerminalInputParser::kEscapeTimeoutMs) {
      ++settlingTimeouts;
      byteByByte.timeout(idleMs);
      check(!chunked.waiting(), "nothing is held back after a settling timeout");
    }
    auto events = chunked.takeEvents();
    checkEvents(events);
    chunkedEvents.insert(chunkedEvents.end(), events.begin(), events.end());
    check(chunkedEvents.size() <= bytesFed + settlingTimeouts, "every event has a byte or a timeout behind it");
    events = byteByByte.takeEvents();
    singleEvents.insert(singleEvents.end(), events.begin(), events.end());
  }
  check(chunked.waiting() == byteByByte.waiting(), "the same bytes are held back however they were cut");
  check(chunkedEvents == singleEvents, "the same events however the bytes were cut");
  return 0;
}
