#include "platform/display/cp437.h"

#include <map>

namespace platform {

std::optional<uint8_t> unicodeToCp437(char32_t codePoint) {
  if (codePoint >= 32 && codePoint < 127) return static_cast<uint8_t>(codePoint);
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

}  // namespace platform
