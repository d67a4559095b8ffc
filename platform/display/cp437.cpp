/*
 * Turns Unicode text back into code page 437 by searching the glyph table of cp437ToUtf8 in
 * reverse. The text function decodes one UTF-8 sequence at a time and asks the single-character
 * lookup for its byte.
 */
#include "platform/display/cp437.h"

#include <map>

namespace platform {

std::optional<uint8_t> unicodeToCp437(char32_t codePoint) {
  if (codePoint >= 32 && codePoint < 127) return static_cast<uint8_t>(codePoint);
  // Built once, on the first call, from codes 128 to 255 only, so the pictures of the control
  // codes (☺, ↑) have no byte here and give nullopt.
  static const std::map<char32_t, uint8_t> reverse = [] {
    std::map<char32_t, uint8_t> m;
    for (int code = 128; code < 256; ++code) {
      const std::string_view s = cp437ToUtf8(static_cast<uint8_t>(code));
      // decode the UTF-8 of the glyph
      char32_t cp = 0;
      const auto b0 = static_cast<unsigned char>(s[0]);
      if (b0 < 0x80) cp = b0;
      else if (b0 < 0xE0) cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(s[1]) & 0x3Fu);
      else
        cp = ((b0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[1]) & 0x3Fu) << 6) |
             (static_cast<unsigned char>(s[2]) & 0x3Fu);
      m.emplace(cp, static_cast<uint8_t>(code));
    }
    return m;
  }();
  if (auto it = reverse.find(codePoint); it != reverse.end()) return it->second;
  return std::nullopt;
}

std::string utf8TextToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    bool whole = length > 1 && i + length <= text.size();
    // The mask keeps the lead byte's payload: for é (C3 A9), C3 & 1F = 3, then 3 << 6 | 29 = E9,
    // which becomes byte 82.
    char32_t code = whole ? lead & (0x7F >> length) : lead;
    for (size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      whole = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (!whole) {  // a plain byte, or one that starts no sequence: itself
      out += static_cast<char>(lead);
      // Step one byte only, so a character after a broken sequence is still decoded.
      ++i;
      continue;
    }
    out += static_cast<char>(unicodeToCp437(code).value_or(kNoCp437Character));
    i += length;
  }
  return out;
}

}  // namespace platform
