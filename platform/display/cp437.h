#pragma once
// Code page 437, the PC's character set, as Unicode text (UTF-8): the glyphs
// the screen shows, control codes included (1 is a smiley, 30 and 31 are the
// arrows up and down).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline std::string_view cp437ToUtf8(uint8_t code) {
  // clang-format off
  static constexpr std::string_view kGlyphs[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•",
    "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨",
    "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'",
    "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G",
    "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g",
    "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç",
    "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù",
    "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º",
    "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖",
    "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟",
    "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫",
    "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ",
    "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈",
    "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
  };
  // clang-format on
  return kGlyphs[code];
}

// A whole byte string in code page 437 as UTF-8.
inline std::string cp437TextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) out += cp437ToUtf8(static_cast<uint8_t>(c));
  return out;
}

// The code page 437 byte of a Unicode code point, when it has one.
std::optional<uint8_t> unicodeToCp437(char32_t codePoint);

// What stands for a character that code page 437 lacks: the control
// character 26 (shown as an arrow), which no DOS name may hold.
constexpr uint8_t kNoCp437Character = 26;

// Host text (UTF-8, as arguments, file names and the environment have it)
// in code page 437: each character that the code page has becomes its byte,
// one it lacks kNoCp437Character; bytes that start no UTF-8 sequence stay
// as they are.
std::string utf8TextToCp437(std::string_view text);

}  // namespace platform
