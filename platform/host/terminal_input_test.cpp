#include "platform/host/terminal_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace platform {
namespace {

using Events = std::vector<TerminalEvent>;

TerminalEvent K(uint8_t character, uint8_t scanCode) { return TerminalEvent::keystroke(character, scanCode); }
TerminalEvent X(uint8_t scanCode) { return TerminalEvent::keystroke(0, scanCode); }
TerminalEvent M(int16_t x, int16_t y, uint16_t buttons) { return TerminalEvent::mouseReport(x, y, buttons); }
TerminalEvent W(int16_t x, int16_t y, uint16_t buttons, int16_t wheel) {
  return TerminalEvent::mouseReport(x, y, buttons, wheel);
}

std::string describe(const Events& events) {
  std::string out;
  // The longest text, a mouse report with two six-character coordinates and a five-digit button
  // value, needs 28 bytes with its terminator.
  char buffer[48];
  for (const auto& e : events) {
    if (e.kind == TerminalEvent::Kind::kKey) {
      std::snprintf(buffer, sizeof buffer, "key %02X/%02X ", e.key.character, e.key.scan);
    } else {
      std::snprintf(buffer, sizeof buffer, "mouse %d,%d b%u ", e.mouse.x, e.mouse.y, e.mouse.buttons);
    }
    out += buffer;
  }
  // An empty list gets a visible word, so a failure for swallowed input does not print a blank
  // side.
  return out.empty() ? "(nothing)" : out;
}

std::string printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // Where char is signed, a byte such as 0xC3 would be negative: it would pass the test for
    // control characters and print sign-extended as FFFFFFC3.
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1B) {
      out += "ESC";
    } else if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// Never calls timeout(), so an input that ends inside a sequence yields only the events completed
// before it.
Events parse(std::string_view bytes) {
  TerminalInputParser parser;
  parser.feed(bytes);
  return parser.takeEvents();
}

struct Case {
  std::string bytes;
  Events events;
};

void expectAll(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // Comparing descriptions makes a mismatch readable as keys and coordinates; the text carries
    // every field that matters for the event's kind.
    EXPECT_EQ(describe(parse(c.bytes)), describe(c.events)) << "input: " << printable(c.bytes);
  }
}

// In CR CR LF LF the first LF belongs to the second CR and the last stands alone, which makes
// three Enters. The NUL row builds its string by length, since a plain literal would end at the
// NUL and feed nothing.
TEST(TerminalInputParser, TypesCharactersWithTheirPcScanCodes) {
  // clang-format off
  expectAll({
      {"a", {K('a', 0x1E)}},
      {"Q", {K('Q', 0x10)}},
      {"z", {K('z', 0x2C)}},
      {"1", {K('1', 0x02)}},
      {"0", {K('0', 0x0B)}},
      {" ", {K(' ', 0x39)}},
      {"~", {K('~', 0x29)}},
      {"/?", {K('/', 0x35), K('?', 0x35)}},
      {"\\:", {K('\\', 0x2B), K(':', 0x27)}},
      {"\r", {K(13, 0x1C)}},
      {"\n", {K(13, 0x1C)}},
      {"\r\n", {K(13, 0x1C)}},  // one Enter from a CR LF line end
      {"\r\r\n\n", {K(13, 0x1C), K(13, 0x1C), K(13, 0x1C)}},
      {"\x7F", {K(8, 0x0E)}},
      {"\x08", {K(8, 0x0E)}},
      {"\t", {K(9, 0x0F)}},
      {"\x03", {K(3, 0x2E)}},   // Ctrl+C
      {"\x11", {K(0x11, 0x10)}},  // Ctrl+Q
      {std::string(1, '\0'), {X(0x03)}},  // Ctrl+2
  });
  // clang-format on
}

TEST(TerminalInputParser, TurnsCursorAndEditingKeysOfEveryTerminalIntoExtendedKeys) {
  // clang-format off
  expectAll({
      {"\x1b[A", {X(scan::kUp)}},     {"\x1bOA", {X(scan::kUp)}},
      {"\x1b[B", {X(scan::kDown)}},   {"\x1bOB", {X(scan::kDown)}},
      {"\x1b[C", {X(scan::kRight)}},  {"\x1bOC", {X(scan::kRight)}},
      {"\x1b[D", {X(scan::kLeft)}},   {"\x1bOD", {X(scan::kLeft)}},
      {"\x1b[H", {X(scan::kHome)}},   {"\x1bOH", {X(scan::kHome)}},
      {"\x1b[1~", {X(scan::kHome)}},  {"\x1b[7~", {X(scan::kHome)}},
      {"\x1b[F", {X(scan::kEnd)}},    {"\x1bOF", {X(scan::kEnd)}},
      {"\x1b[4~", {X(scan::kEnd)}},   {"\x1b[8~", {X(scan::kEnd)}},
      {"\x1b[2~", {X(scan::kIns)}},   {"\x1b[3~", {X(scan::kDel)}},
      {"\x1b[5~", {X(scan::kPgUp)}},  {"\x1b[6~", {X(scan::kPgDn)}},
      {"\x1b[Z", {X(scan::kShiftTab)}},
      {"\x1b[Ax\x1b[B", {X(scan::kUp), K('x', 0x2D), X(scan::kDown)}},
  });
  // clang-format on
}

// The numbers before the tilde skip 16 and 22, so the scan code is not a fixed offset from them:
// 15 gives 0x3F, but 17 gives 0x40.
TEST(TerminalInputParser, TurnsFunctionKeysIntoF1ToF10) {
  // clang-format off
  expectAll({
      {"\x1bOP", {X(0x3B)}},  {"\x1b[11~", {X(0x3B)}}, {"\x1b[[A", {X(0x3B)}},
      {"\x1bOQ", {X(0x3C)}},  {"\x1b[12~", {X(0x3C)}}, {"\x1b[[B", {X(0x3C)}},
      {"\x1bOR", {X(0x3D)}},  {"\x1b[13~", {X(0x3D)}}, {"\x1b[[C", {X(0x3D)}},
      {"\x1bOS", {X(0x3E)}},  {"\x1b[14~", {X(0x3E)}}, {"\x1b[[D", {X(0x3E)}},
      {"\x1b[15~", {X(0x3F)}}, {"\x1b[[E", {X(0x3F)}},
      {"\x1b[17~", {X(0x40)}}, {"\x1b[18~", {X(0x41)}}, {"\x1b[19~", {X(0x42)}},
      {"\x1b[20~", {X(0x43)}}, {"\x1b[21~", {X(scan::kF10)}},
      {"\x1b[23~", {X(0x85)}}, {"\x1b[24~", {X(0x86)}},
  });
  // clang-format on
}

// The modifier parameter is 1 plus a bit sum of Shift 1, Alt 2 and Ctrl 4. So 5 is Ctrl, 3 is Alt,
// and 7 is Ctrl with Alt.
TEST(TerminalInputParser, GivesModifiedKeysTheBiosCodesOfShiftCtrlAndAlt) {
  // clang-format off
  expectAll({
      {"\x1b[1;2A", {X(scan::kUp)}},   // Shift+Up is Up
      {"\x1b[1;5D", {X(0x73)}},        // Ctrl+Left
      {"\x1b[1;5C", {X(0x74)}},        // Ctrl+Right
      {"\x1b[1;3A", {X(0x98)}},        // Alt+Up
      {"\x1b[1;7A", {X(0x98)}},        // Ctrl+Alt+Up: Alt wins
      {"\x1b[5;5~", {X(0x84)}},        // Ctrl+PgUp
      {"\x1b[1;2P", {X(0x54)}},        // Shift+F1
      {"\x1bO5P", {X(0x5E)}},          // Ctrl+F1, older xterm form
      {"\x1b[21;3~", {X(0x71)}},       // Alt+F10
      {"\x1b[2$", {X(scan::kIns)}},    // rxvt Shift+Ins
      {"\x1b[5^", {X(0x84)}},          // rxvt Ctrl+PgUp
  });
  // clang-format on
}

// Some literals are split after \x1b because a hex escape takes every hex digit that follows:
// written together, the c or 1 would become part of the escape.
TEST(TerminalInputParser, TurnsEscapeAndALetterIntoAltLetter) {
  // clang-format off
  expectAll({
      {"\x1bq", {X(scan::kAltQ)}},
      {"\x1b" "c", {X(scan::kAltC)}},
      {"\x1br", {X(scan::kAltR)}},
      {"\x1bR", {X(scan::kAltR)}},
      {"\x1b" "1", {X(0x78)}},
      {"\x1b" "0", {X(0x81)}},
      {"\x1b\x7F", {X(0x0E)}},
      {"\x1b\x1b[A", {K(27, 0x01), X(scan::kUp)}},
  });
  // clang-format on
  // Every letter: Alt gives the letter's key with character 0.
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    // Lower case only: ESC O also begins a sequence, so without a timeout it would be held back
    // and give no event.
    const uint8_t scanCode = scanCodeOfCharacter(static_cast<uint8_t>(letter));
    EXPECT_EQ(parse(std::string("\x1b") + letter), Events{X(scanCode)}) << letter;
    EXPECT_EQ(parse(std::string(1, letter)), Events{K(static_cast<uint8_t>(letter), scanCode)}) << letter;
  }
  // The loop takes its expected codes from scanCodeOfCharacter itself; these fixed values tie that
  // function to real keys.
  EXPECT_EQ(scanCodeOfCharacter('w'), 0x11);
  EXPECT_EQ(scanCodeOfCharacter('m'), 0x32);
}

// Rows that end in an ordinary key or a second sequence also check that the parser recovers: in
// the long parameter list only the a after the tilde may appear.
TEST(TerminalInputParser, SwallowsUnknownSequencesWhole) {
  // clang-format off
  expectAll({
      {"\x1b[?1;2c", {}},              // a device attributes answer
      {"\x1b[200~", {}},               // bracketed paste start
      {"\x1b[99X", {}},
      {"\x1b[I\x1b[O", {}},            // focus in and out
      {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18~a", {K('a', 0x1E)}},
      {"\x1bOx", {}},
      {"\x1b[[Z", {}},
      {"\x1b\x01", {}},
      {"\x1b[12\x1b[B", {X(scan::kDown)}},  // broken off by the next sequence
      {"\x1b[12\r", {K(13, 0x1C)}},
      {"\x1b[1 q", {}},                // intermediate byte: not a key
  });
  // clang-format on
}

// C3 A9 decodes to U+00E9, which is 0x82 in code page 437; such characters carry scan code 0.
// Malformed input gives no event at all, unlike a valid character without a code, which gives the
// substitute. C0 AF would decode to 2F, a slash, but is refused for being longer than needed.
TEST(TerminalInputParser, MapsUtf8ToCodePage437AndSubstitutesWhatItCannotMap) {
  // clang-format off
  expectAll({
      {"\xC3\xA9", {K(0x82, 0)}},          // é
      {"\xC3\xBC", {K(0x81, 0)}},          // ü
      {"\xE2\x94\x82", {K(0xB3, 0)}},      // │
      {"\xCF\x80", {K(0xE3, 0)}},          // π
      {"\xE2\x82\xAC", {K(0x1A, 0)}},        // € has no code: the substitute, not Ctrl+Z
      {"\xF0\x9F\x98\x80", {K(0x1A, 0)}},    // nor an emoji
      {"\xC5\x82", {K(0x1A, 0)}},            // nor ł
      {"\xC3" "a", {K('a', 0x1E)}},        // a broken character is dropped, the byte kept
      {"\xFF\xFE\x80", {}},
      {"\xC0\xAF", {}},                    // overlong slash
      {"\xE0\x80\xAF", {}},
      {"\xED\xA0\x80", {}},                // surrogate
      {"\xC2\x85", {}},                    // C1 control
  });
  // clang-format on
}

TEST(TerminalInputParser, TellsALoneEscapeByTheQuietAfterIt) {
  TerminalInputParser parser;
  parser.feed("\x1b");
  EXPECT_TRUE(parser.waiting());
  // The argument is the whole quiet time since the last byte, not a step to add up: 49 is just
  // short of the limit, and the 50 below reaches it.
  parser.timeout(49);
  EXPECT_EQ(parser.takeEvents(), Events{});
  parser.timeout(50);
  EXPECT_EQ(parser.takeEvents(), Events{K(27, 0x01)});
  EXPECT_FALSE(parser.waiting());

  // After the pause the next byte is a key of its own, not Alt+Q.
  parser.feed("\x1b");
  parser.timeout(80);
  parser.feed("q");
  EXPECT_EQ(parser.takeEvents(), (Events{K(27, 0x01), K('q', 0x10)}));

  // A sequence may arrive in pieces.
  parser.feed("\x1b[");
  // A pause below the limit must leave the partial sequence intact, so the pieces still join into
  // ESC [1;5D, Ctrl+Left.
  parser.timeout(10);
  parser.feed("1;5");
  parser.feed("D");
  EXPECT_EQ(parser.takeEvents(), Events{X(0x73)});
}

TEST(TerminalInputParser, DropsUnfinishedSequencesAtTheTimeout) {
  // clang-format off
  const std::vector<Case> cases = {
      {"\x1bO", {X(0x18)}},   // Alt+O
      {"\x1b[", {}},
      {"\x1b[1;", {}},
      {"\x1b[<0;12", {}},
      {"\xE2\x94", {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    TerminalInputParser parser;
    parser.feed(c.bytes);
    parser.timeout(TerminalInputParser::kEscapeTimeoutMs);
    EXPECT_FALSE(parser.waiting()) << printable(c.bytes);
    // An ordinary A shows that nothing was left behind: had ESC O or ESC [ survived the timeout,
    // this byte would complete Cursor Up.
    parser.feed("A");
    Events expected = c.events;
    expected.push_back(K('A', 0x1E));
    EXPECT_EQ(describe(parser.takeEvents()), describe(expected)) << printable(c.bytes);
  }
  // A LF long after a CR is a second Enter.
  TerminalInputParser parser;
  parser.feed("\r");
  // The pause ends the CR LF pairing; fed back to back, the same two bytes give one Enter.
  parser.timeout(100);
  parser.feed("\n");
  EXPECT_EQ(parser.takeEvents(), (Events{K(13, 0x1C), K(13, 0x1C)}));
}

TEST(TerminalInputParser, ReadsSgrMouseReportsInDriverCoordinates) {
  // clang-format off
  expectAll({
      {"\x1b[<0;11;6M", {M(80, 40, 1)}},
      {"\x1b[<0;11;6M\x1b[<0;11;6m", {M(80, 40, 1), M(80, 40, 0)}},
      {"\x1b[<2;1;1M", {M(0, 0, 2)}},              // right
      {"\x1b[<1;80;25M", {M(632, 192, 4)}},        // middle, bottom right cell
      {"\x1b[<0;1;1M\x1b[<32;5;3M\x1b[<0;5;3m", {M(0, 0, 1), M(32, 16, 1), M(32, 16, 0)}},  // drag
      {"\x1b[<0;200;100M", {M(632, 192, 1)}},      // outside the picture: clamped
      {"\x1b[<0;0;0M", {M(0, 0, 1)}},
      {"\x1b[<0;99999999999;1M", {M(632, 0, 1)}},
      {"\x1b[<4;2;2M", {M(8, 8, 1)}},              // Shift+click is a click
      {"\x1b[<0;1;1M\x1b[<2;1;1M\x1b[<0;1;1m", {M(0, 0, 1), M(0, 0, 3), M(0, 0, 2)}},
      {"\x1b[<35;3;3M", {M(16, 16, 0)}},           // motion without a button
      {"\x1b[<64;10;10M\x1b[<65;10;10M", {W(72, 72, 0, -1), W(72, 72, 0, 1)}},  // wheel up, down
      {"\x1b[<0;2;2M\x1b[<65;2;2M", {M(8, 8, 1), W(8, 8, 1, 1)}},              // turned with a button down
      {"\x1b[<66;10;10M\x1b[<64;10;10m", {}},      // sideways, and no wheel release
      {"\x1b[<0;5M", {}},                          // malformed
      {"\x1b[M !!\x1b[M#!!", {M(0, 0, 1), M(0, 0, 0)}},  // X10 press and release
      {"\x1b[M`!!\x1b[Ma!!", {W(0, 0, 0, -1), W(0, 0, 0, 1)}},  // X10 wheel
  });
  // clang-format on
}

}  // namespace
}  // namespace platform
