#pragma once
// Number and time texts in the forms the screens, the log, the tag report
// and the printer commands use, and the reading of numbers from switches.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace helpers {

// Standard number text: a blank before a value that is not negative, a
// minus sign before one that is, then the digits. Singles keep 7 significant
// digits, doubles 15; trailing zeros after the point and a bare point are
// dropped, values below 1 have no 0 before the point (".5"); values whose
// plain form would need more digit places than that switch to the exponent
// form ("1.234568E+07"; doubles use "D").
std::string numberText(int16_t value);
std::string numberText(int32_t value);
std::string numberText(float value);
std::string numberText(double value);

// numberText followed by one blank: a number as an item of a screen line.
template <typename T>
std::string printNumber(T value) {
  return numberText(value) + " ";
}

// numberText without blanks: "2", "-5", "300", "0".
std::string trimmedNumberText(int32_t value);

// The longest leading part of the text that forms a decimal number, blanks,
// tabs and line feeds skipped anywhere; 0 when there is none.
double numericValue(std::string_view text);
// The same number, and where it ends in the text: the index after its last
// character (0 when there is none). An exponent letter without digits is
// not part of it.
struct LeadingNumber {
  double value = 0.0;
  size_t end = 0;
};
LeadingNumber leadingNumber(std::string_view text);

// Rounding to the nearest integer, halves to the even neighbour; values
// outside the 16-bit range are held at its ends.
int16_t roundToInt16(double value);
int32_t roundToInt32(double value);

// Fixed-point picture formatting ("##.##", "####", "###########") of a
// value given as its numberText: rounded half up to the picture's decimals,
// right-aligned in exactly the picture's width; "%" in the first place when
// the result does not fit (the rightmost characters are kept).
std::string formatPicture(std::string_view numberTextOfValue, std::string_view picture);

// 3600 x hours + 60 x minutes + seconds of a "HH:MM:SS" text.
int32_t secondsOfDay(std::string_view time);
// A count of seconds as "HH:MM:SS"; a negative count shows like the positive one.
std::string clockText(int32_t seconds);

}  // namespace helpers
