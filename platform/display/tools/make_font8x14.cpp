// Build-time tool: makes the canvas's 8 x 14 font, 256 glyphs in code page
// 437 order, from Linux console fonts (PSF 1 or 2, gzip-compressed) that
// carry a Unicode table.
//
//   make_font8x14 OUTPUT.cpp FONT.psf.gz... [--fill FONT.psf.gz...]
//
// Each code of the code page is looked up, by its Unicode character, in the
// fonts before --fill; the one that has the most of them wins (the first on
// a tie). A character that font lacks is taken from the first other font,
// fill fonts included, that has it; else it gets a replacement box. The coverage goes to standard output
// for the build log.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/cp437.h"

namespace {

constexpr int kHeight = 14;
using Glyph = std::vector<uint8_t>;  // kHeight rows, bit 7 the leftmost pixel

struct PsfFont {
  std::string name;
  std::vector<Glyph> glyphs;
  std::map<char32_t, size_t> glyphOf;  // Unicode character -> glyph index
};

std::optional<std::vector<uint8_t>> readGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  int n = 0;
  while ((n = gzread(file, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool failed = n < 0;
  gzclose(file);
  if (failed) return std::nullopt;
  return bytes;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// Decodes one UTF-8 character at b[at]; advances at. Malformed bytes give nullopt.
std::optional<char32_t> decodeUtf8(const uint8_t* b, size_t size, size_t& at) {
  const uint8_t lead = b[at];
  int extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    cp = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07u;
  } else {
    ++at;
    return std::nullopt;
  }
  ++at;
  for (int i = 0; i < extra; ++i, ++at) {
    if (at >= size || (b[at] & 0xC0) != 0x80) return std::nullopt;
    cp = cp << 6 | (b[at] & 0x3Fu);
  }
  return cp;
}

std::optional<PsfFont> loadPsf(const std::string& path, std::string& error) {
  const auto data = readGzip(path);
  if (!data) {
    error = "cannot read";
    return std::nullopt;
  }
  const std::vector<uint8_t>& b = *data;
  PsfFont font;
  font.name = std::filesystem::path(path).filename().string();

  size_t glyphCount = 0, glyphBytes = 0, glyphStart = 0;
  int width = 8, height = 0;
  bool psf2 = false, hasTable = false;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    glyphCount = (b[2] & 0x01) ? 512 : 256;
    hasTable = (b[2] & 0x06) != 0;
    height = b[3];
    glyphBytes = b[3];
    glyphStart = 4;
  } else if (b.size() >= 32 && le32(b, 0) == 0x864AB572u) {
    psf2 = true;
    glyphStart = le32(b, 8);
    hasTable = (le32(b, 12) & 1u) != 0;
    glyphCount = le32(b, 16);
    glyphBytes = le32(b, 20);
    height = static_cast<int>(le32(b, 24));
    width = static_cast<int>(le32(b, 28));
  } else {
    error = "not a PSF font";
    return std::nullopt;
  }
  if (width != 8 || height != kHeight || glyphBytes != kHeight) {
    error = "not an 8 x 14 font";
    return std::nullopt;
  }
  if (!hasTable) {
    error = "no Unicode table";
    return std::nullopt;
  }
  if (glyphCount > 65536 || glyphStart + glyphCount * glyphBytes > b.size()) {
    error = "truncated";
    return std::nullopt;
  }
  for (size_t g = 0; g < glyphCount; ++g) {
    const auto first = b.begin() + static_cast<std::ptrdiff_t>(glyphStart + g * glyphBytes);
    font.glyphs.emplace_back(first, first + kHeight);
  }

  // The Unicode table: per glyph a list of characters, then sequences (which
  // we skip), ended by a terminator.
  size_t at = glyphStart + glyphCount * glyphBytes;
  for (size_t g = 0; g < glyphCount && at < b.size(); ++g) {
    bool inSequence = false;
    if (!psf2) {
      while (at + 1 < b.size()) {
        const char32_t v = char32_t{b[at]} | char32_t{b[at + 1]} << 8;
        at += 2;
        if (v == 0xFFFF) break;
        if (v == 0xFFFE) inSequence = true;
        else if (!inSequence) font.glyphOf.emplace(v, g);
      }
    } else {
      while (at < b.size()) {
        if (b[at] == 0xFF) {
          ++at;
          break;
        }
        if (b[at] == 0xFE) {
          ++at;
          inSequence = true;
          continue;
        }
        const auto cp = decodeUtf8(b.data(), b.size(), at);
        if (cp && !inSequence) font.glyphOf.emplace(*cp, g);
      }
    }
  }
  return font;
}

char32_t codePointOf(uint8_t code) {
  const std::string_view s = platform::cp437ToUtf8(code);
  size_t at = 0;
  return decodeUtf8(reinterpret_cast<const uint8_t*>(s.data()), s.size(), at).value_or(U'?');
}

// Characters that console fonts often hold under a neighbouring code point.
std::vector<char32_t> alternativesOf(char32_t cp) {
  switch (cp) {
    case U'\u00A0': return {U' '};
    case U'\u00DF': return {U'\u03B2'};             // sharp s / beta
    case U'\u00B5': return {U'\u03BC'};             // micro / mu
    case U'\u03A9': return {U'\u2126'};             // omega / ohm
    case U'\u03B5': return {U'\u2208'};             // epsilon / element of
    case U'\u03C6': return {U'\u03D5', U'\u2205'};  // phi
    case U'\u2219': return {U'\u00B7', U'\u2022'};  // bullet operator
    case U'\u2302': return {U'\u25B3'};             // house
    case U'\u25BA': return {U'\u25B6', U'\u25B8'};  // pointer right
    case U'\u25C4': return {U'\u25C0', U'\u25C2'};  // pointer left
    default: return {};
  }
}

std::optional<size_t> glyphFor(const PsfFont& font, char32_t cp) {
  if (auto it = font.glyphOf.find(cp); it != font.glyphOf.end()) return it->second;
  for (char32_t alt : alternativesOf(cp))
    if (auto it = font.glyphOf.find(alt); it != font.glyphOf.end()) return it->second;
  return std::nullopt;
}

int coverage(const PsfFont& font) {
  int found = 0;
  for (int code = 0; code < 256; ++code) found += glyphFor(font, codePointOf(static_cast<uint8_t>(code))) ? 1 : 0;
  return found;
}

Glyph replacementBox() {
  Glyph g(kHeight, 0);
  g[2] = g[11] = 0x7E;
  for (int row = 3; row < 11; ++row) g[static_cast<size_t>(row)] = 0x42;
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp FONT.psf.gz... [--fill FONT.psf.gz...]\n", argv[0]);
    return 2;
  }
  std::vector<PsfFont> fonts;
  size_t best = 0;
  int bestCoverage = -1;
  bool filling = false;
  for (int i = 2; i < argc; ++i) {
    if (std::string(argv[i]) == "--fill") {
      filling = true;
      continue;
    }
    std::string error;
    auto font = loadPsf(argv[i], error);
    if (!font) {
      std::fprintf(stderr, "make_font8x14: %s: %s, skipped\n", argv[i], error.c_str());
      continue;
    }
    const int found = coverage(*font);
    if (!filling && found > bestCoverage) {
      bestCoverage = found;
      best = fonts.size();
    }
    fonts.push_back(std::move(*font));
  }
  if (bestCoverage < 0) {
    std::fprintf(stderr, "make_font8x14: none of the fonts given is a usable 8 x 14 font\n");
    return 1;
  }

  std::string borrowed, missing;
  int covered = 0;
  std::string table;
  const Glyph box = replacementBox();
  for (int code = 0; code < 256; ++code) {
    const char32_t cp = codePointOf(static_cast<uint8_t>(code));
    const Glyph* glyph = nullptr;
    if (const auto index = glyphFor(fonts[best], cp)) glyph = &fonts[best].glyphs[*index];
    for (size_t f = 0; !glyph && f < fonts.size(); ++f) {
      if (const auto index = glyphFor(fonts[f], cp)) {
        glyph = &fonts[f].glyphs[*index];
        borrowed += " " + std::to_string(code) + " (" + fonts[f].name + ")";
      }
    }
    if (glyph) {
      ++covered;
    } else {
      missing += " " + std::to_string(code);
      glyph = &box;
    }
    table += "  {";
    for (int row = 0; row < kHeight; ++row) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", (*glyph)[static_cast<size_t>(row)]);
      table += hex;
      if (row + 1 < kHeight) table += ",";
    }
    table += "},  // " + std::to_string(code) + "\n";
  }

  const std::string out =
      "// Generated by make_font8x14 at build time; do not edit.\n"
      "#include \"platform/display/font8x14.h\"\n\n"
      "namespace platform {\n\n"
      "const char* const kFont8x14Source = \"" +
      fonts[best].name +
      "\";\n"
      "const int kFont8x14Coverage = " +
      std::to_string(covered) +
      ";\n\n"
      "const uint8_t kFont8x14[256][14] = {\n" +
      table + "};\n\n}  // namespace platform\n";

  const std::string outputPath = argv[1];
  {
    std::ofstream file(outputPath + ".new", std::ios::binary);
    file << out;
    if (!file.flush()) {
      std::fprintf(stderr, "make_font8x14: cannot write %s\n", outputPath.c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(outputPath + ".new", outputPath, ec);
  if (ec) {
    std::fprintf(stderr, "make_font8x14: cannot write %s\n", outputPath.c_str());
    return 1;
  }
  std::printf("8 x 14 font: %s has %d of the 256 code page 437 characters", fonts[best].name.c_str(), bestCoverage);
  if (!borrowed.empty()) std::printf("; taken from other fonts:%s", borrowed.c_str());
  if (!missing.empty()) std::printf("; replacement boxes for:%s", missing.c_str());
  std::printf("\n");
  return 0;
}
