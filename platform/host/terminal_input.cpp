#include "platform/host/terminal_input.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/display/cp437.h"

namespace platform {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxSequence = 32;  // longer sequences are swallowed without being kept

// Scan codes of the letter keys, a to z.
// clang-format off
constexpr std::array<uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// clang-format on

// Terminal button numbers 0 left, 1 middle, 2 right as INT 33h bits.
constexpr uint16_t kButtonBits[3] = {1, 4, 2};

// The keys that terminals send as sequences, with the scan code the BIOS
// gives alone and with Shift, Ctrl and Alt (Alt wins over Ctrl over Shift).
struct ExtendedKey {
  uint8_t plain, shift, ctrl, alt;
};
constexpr ExtendedKey kUp{0x48, 0x48, 0x8D, 0x98}, kDown{0x50, 0x50, 0x91, 0xA0};
constexpr ExtendedKey kLeft{0x4B, 0x4B, 0x73, 0x9B}, kRight{0x4D, 0x4D, 0x74, 0x9D};
constexpr ExtendedKey kHome{0x47, 0x47, 0x77, 0x97}, kEnd{0x4F, 0x4F, 0x75, 0x9F};
constexpr ExtendedKey kPgUp{0x49, 0x49, 0x84, 0x99}, kPgDn{0x51, 0x51, 0x76, 0xA1};
constexpr ExtendedKey kIns{0x52, 0x52, 0x92, 0xA2}, kDel{0x53, 0x53, 0x93, 0xA3};
constexpr ExtendedKey kF11{0x85, 0x87, 0x89, 0x8B}, kF12{0x86, 0x88, 0x8A, 0x8C};

constexpr ExtendedKey functionKey(int n) {  // F1 to F10
  const auto i = static_cast<uint8_t>(n - 1);
  return {static_cast<uint8_t>(0x3B + i), static_cast<uint8_t>(0x54 + i), static_cast<uint8_t>(0x5E + i),
          static_cast<uint8_t>(0x68 + i)};
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
uint8_t withModifiers(const ExtendedKey& key, int modifierParameter) {
  const int bits = modifierParameter > 1 ? modifierParameter - 1 : 0;
  if (bits & (2 | 8)) return key.alt;
  if (bits & 4) return key.ctrl;
  if (bits & 1) return key.shift;
  return key.plain;
}

// The numbers of a parameter string "1;5" (empty fields are 0), saturated.
std::vector<int> parameters(std::string_view text) {
  std::vector<int> values{0};
  for (char c : text) {
    if (c == ';' || c == ':') {
      values.push_back(0);
    } else if (c >= '0' && c <= '9') {
      values.back() = std::min(values.back() * 10 + (c - '0'), 1000000);
    }
  }
  return values;
}

bool allDigitsAndSemicolons(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

// The key of a CSI sequence ending in '~' (VT220 style), by its number.
std::optional<ExtendedKey> tildeKey(int number) {
  switch (number) {
    case 1:
    case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4:
    case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return functionKey(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return functionKey(number - 11);
    case 23: return kF11;
    case 24: return kF12;
    default: return std::nullopt;
  }
}

// The key of a CSI or SS3 sequence ending in a letter.
std::optional<ExtendedKey> letterKey(uint8_t final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return functionKey(1);
    case 'Q': return functionKey(2);
    case 'R': return functionKey(3);
    case 'S': return functionKey(4);
    default: return std::nullopt;
  }
}

// Alt with a key that types character: the scan code alone (0 for none).
uint8_t altScan(uint8_t c) {
  if (c >= 'a' && c <= 'z') return kLetterScan[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetterScan[c - 'A'];
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(0x78 + (c - '1'));
  if (c == '0') return 0x81;
  if (c == '-') return 0x82;
  if (c == '=') return 0x83;
  if (c == 0x7F || c == 0x08) return 0x0E;  // Alt+Backspace
  if (c == '\r') return 0x1C;               // Alt+Enter
  return 0;
}

}  // namespace

uint8_t scanCodeOfCharacter(uint8_t c) {
  // Printable ASCII from blank to tilde, on the US layout.
  // clang-format off
  static constexpr std::array<uint8_t, 95> kPrintable = {
      0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // blank to /
      0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 0-9 :;<=>?
      0x03,                                                                                              // @
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,                    // A-M
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,                    // N-Z
      0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,                                                              // [\]^_`
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,                    // a-m
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,                    // n-z
      0x1A, 0x2B, 0x1B, 0x29,                                                                          // {|}~
  };
  // clang-format on
  if (c >= 0x20 && c <= 0x7E) return kPrintable[c - 0x20];
  switch (c) {
    case 0x00: return 0x03;  // Ctrl+2
    case 0x08:
    case 0x7F: return 0x0E;
    case 0x09: return 0x0F;
    case 0x0D: return 0x1C;
    case 0x1B: return 0x01;
    case 0x1C: return 0x2B;  // Ctrl+backslash
    case 0x1D: return 0x1B;  // Ctrl+]
    case 0x1E: return 0x07;  // Ctrl+6
    case 0x1F: return 0x0C;  // Ctrl+minus
    default: break;
  }
  if (c >= 0x01 && c <= 0x1A) return kLetterScan[c - 1];
  return 0;
}

void TerminalInputParser::feed(std::string_view bytes) {
  for (char c : bytes) byte(static_cast<uint8_t>(c));
}

void TerminalInputParser::timeout(int idleMs) {
  if (idleMs < kEscapeTimeoutMs) return;
  afterCr_ = false;
  if (state_ == State::kEscape) {
    key(kEsc, scanCodeOfCharacter(kEsc));
  } else if (state_ == State::kSs3 && sequence_.empty()) {
    key(0, altScan('O'));  // ESC O with nothing after it was Alt+O
  }
  state_ = State::kGround;
  sequence_.clear();
}

std::vector<TerminalEvent> TerminalInputParser::takeEvents() {
  std::vector<TerminalEvent> out;
  out.swap(events_);
  return out;
}

void TerminalInputParser::key(uint8_t character, uint8_t scanCode) {
  events_.push_back(TerminalEvent::keystroke(character, scanCode));
}

void TerminalInputParser::byte(uint8_t b) {
  switch (state_) {
    case State::kGround: ground(b); break;
    case State::kEscape: escape(b); break;
    case State::kCsi: csi(b); break;
    case State::kSs3: ss3(b); break;
    case State::kUtf8: utf8(b); break;
    case State::kLinuxFunction:
      // ESC [ [ A to ESC [ [ E: F1 to F5 on the Linux console.
      state_ = State::kGround;
      if (b >= 'A' && b <= 'E') key(0, functionKey(b - 'A' + 1).plain);
      else if (b < 0x20) ground(b);
      break;
    case State::kX10Mouse:
      sequence_.push_back(static_cast<char>(b));
      if (sequence_.size() == 3) finishX10Mouse();
      break;
  }
}

void TerminalInputParser::ground(uint8_t b) {
  const bool lfOfCrLf = afterCr_ && b == '\n';
  afterCr_ = b == '\r';
  if (lfOfCrLf) return;
  if (b == kEsc) {
    state_ = State::kEscape;
  } else if (b == '\r' || b == '\n') {
    key('\r', 0x1C);
  } else if (b == 0x7F || b == 0x08) {
    key(0x08, 0x0E);
  } else if (b == 0x00) {
    key(0, scanCodeOfCharacter(0));  // Ctrl+2 is an extended key
  } else if (b < 0x80) {
    key(b, scanCodeOfCharacter(b));  // printable and control characters
  } else if (b >= 0xC2 && b <= 0xF4) {
    state_ = State::kUtf8;
    utf8Length_ = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    utf8Needed_ = utf8Length_ - 1;
    codePoint_ = b & (b < 0xE0 ? 0x1Fu : b < 0xF0 ? 0x0Fu : 0x07u);
  }
  // Other bytes above 0x7F cannot start a UTF-8 character: dropped.
}

void TerminalInputParser::utf8(uint8_t b) {
  if ((b & 0xC0) != 0x80) {  // the character broke off: drop it, take the byte afresh
    state_ = State::kGround;
    ground(b);
    return;
  }
  codePoint_ = (codePoint_ << 6) | (b & 0x3Fu);
  if (--utf8Needed_ > 0) return;
  state_ = State::kGround;
  const char32_t cp = codePoint_;
  const bool wellFormed = (utf8Length_ == 2) || (utf8Length_ == 3 && cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) ||
                          (utf8Length_ == 4 && cp >= 0x10000 && cp <= 0x10FFFF);
  if (!wellFormed || cp < 0xA0) return;  // overlong forms, surrogates, C1 controls
  if (auto code = unicodeToCp437(cp)) key(*code, 0);
  else key(kSubstitute.character, kSubstitute.scan);
}

void TerminalInputParser::escape(uint8_t b) {
  sequence_.clear();
  overlong_ = false;
  if (b == '[') {
    state_ = State::kCsi;
  } else if (b == 'O') {
    state_ = State::kSs3;
  } else if (b == kEsc) {
    key(kEsc, scanCodeOfCharacter(kEsc));  // the first of two is a key; the second may start a sequence
  } else {
    state_ = State::kGround;
    if (const uint8_t scanCode = altScan(b)) key(0, scanCode);
    // ESC with anything else is an Alt combination the PC has no code for.
  }
}

void TerminalInputParser::csi(uint8_t b) {
  if (sequence_.empty() && !overlong_ && b == '[') {
    state_ = State::kLinuxFunction;
  } else if (sequence_.empty() && !overlong_ && b == 'M') {
    state_ = State::kX10Mouse;
  } else if (b >= 0x40 && b <= 0x7E) {
    state_ = State::kGround;
    if (!overlong_) finishCsi(b);
  } else if (b == '$' && !sequence_.empty() && allDigitsAndSemicolons(sequence_)) {
    state_ = State::kGround;  // rxvt's Shift+key: ESC [ 2 $
    if (!overlong_) finishCsi(b);
  } else if (b >= 0x20 && b <= 0x3F) {
    if (sequence_.size() < kMaxSequence) sequence_.push_back(static_cast<char>(b));
    else overlong_ = true;
  } else {
    // A byte that cannot be part of a sequence: the sequence is dropped
    // and the byte taken afresh (an ESC starts the next one).
    state_ = State::kGround;
    ground(b);
  }
}

void TerminalInputParser::ss3(uint8_t b) {
  if ((b >= '0' && b <= '9') || b == ';') {
    if (sequence_.size() < kMaxSequence) sequence_.push_back(static_cast<char>(b));
    return;
  }
  state_ = State::kGround;
  if (b < 0x40 || b > 0x7E) {
    ground(b);
    return;
  }
  const std::vector<int> p = parameters(sequence_);
  const int modifier = p.size() > 1 ? p[1] : p[0];  // ESC O 1;5 P and the older ESC O 5 P
  if (auto k = letterKey(b)) {
    key(0, withModifiers(*k, modifier));
  } else if (b == 'M') {
    key('\r', 0x1C);  // Enter on the keypad in application mode
  }
}

void TerminalInputParser::finishCsi(uint8_t final) {
  const std::string_view seq = sequence_;
  if (!seq.empty() && seq.front() == '<') {
    if (final == 'M' || final == 'm') finishSgrMouse(final == 'm');
    return;
  }
  if (!allDigitsAndSemicolons(seq)) return;  // private or intermediate forms: not keys
  const std::vector<int> p = parameters(seq);
  const int modifier = p.size() > 1 ? p[1] : 1;
  if (final == '~' || final == '^' || final == '@' || final == '$') {
    const auto k = tildeKey(p[0]);
    if (!k) return;
    // rxvt marks Shift with '$', Ctrl with '^' and both with '@'.
    const int rxvtModifier = final == '$' ? 2 : final == '^' ? 5 : final == '@' ? 6 : modifier;
    key(0, withModifiers(*k, rxvtModifier));
  } else if (final == 'Z') {
    key(0, scan::kShiftTab);
  } else if (auto k = letterKey(final)) {
    key(0, withModifiers(*k, modifier));
  }
}

void TerminalInputParser::mouse(int column, int row, int16_t wheel) {
  const int x = std::clamp(8 * (column - 1), 0, 632);
  const int y = std::clamp(8 * (row - 1), 0, 192);
  events_.push_back(TerminalEvent::mouseReport(static_cast<int16_t>(x), static_cast<int16_t>(y), buttons_, wheel));
}

void TerminalInputParser::finishSgrMouse(bool release) {
  const std::vector<int> p = parameters(std::string_view(sequence_).substr(1));
  if (p.size() != 3) return;
  const int code = p[0];
  // The wheel: 64 up, 65 down (a press each notch, no release); the
  // buttons stay as they are. 66, 67 (sideways) and extra buttons are not read.
  if ((code & (64 | 128)) == 64 && !release && (code & 3) < 2) return mouse(p[1], p[2], (code & 1) ? 1 : -1);
  if (code & (64 | 128)) return;
  // A press and a motion report (bit 32) name the button that is down,
  // 3 for none; a release ('m') names the button let go.
  const int button = code & 3;
  if (button == 3) {
    buttons_ = 0;
  } else if (release) {
    buttons_ = static_cast<uint16_t>(buttons_ & ~kButtonBits[button]);
  } else {
    buttons_ = static_cast<uint16_t>(buttons_ | kButtonBits[button]);
  }
  mouse(p[1], p[2]);
}

void TerminalInputParser::finishX10Mouse() {
  // ESC [ M and three bytes: button + 32, column + 32, row + 32; button 3
  // is a release of whichever button was down.
  const int code = static_cast<uint8_t>(sequence_[0]) - 32;
  const int column = static_cast<uint8_t>(sequence_[1]) - 32;
  const int row = static_cast<uint8_t>(sequence_[2]) - 32;
  state_ = State::kGround;
  sequence_.clear();
  if (code >= 0 && (code & (64 | 128)) == 64 && (code & 3) < 2) return mouse(column, row, (code & 1) ? 1 : -1);
  if (code < 0 || (code & (64 | 128))) return;
  const int button = code & 3;
  buttons_ = button == 3 ? 0 : static_cast<uint16_t>(buttons_ | kButtonBits[button]);
  mouse(column, row);
}

}  // namespace platform
