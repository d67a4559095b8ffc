/*
 * Converts numbers to text and back. Writing lets snprintf round to the wanted significant digits,
 * splits the result into a digit string and a point position, and lays these out in fixed or
 * exponent form. formatPicture parses such a text back into the same Decimal and rounds once more
 * on the decimal digits, so no binary error enters there. Free text goes through leadingNumber,
 * which gathers a cleaned copy for strtod. The functions share no state, but they rely on the C
 * locale's decimal point being '.'.
 */
#include "helpers/number_text.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace helpers {
namespace {

// A value's decimal digits (no leading or trailing zeros) and the number of
// digits before the point (0 or negative for values below 1).
struct Decimal {
  bool negative = false;
  std::string digits;
  int pointPosition = 0;
};

// The value rounded to `significant` digits.
Decimal toDecimal(double value, int significant) {
  Decimal d;
  // Zero, negative zero included, leaves with no digits and no sign; floatingText takes the empty
  // digits as its sign to write " 0".
  if (value == 0.0) return d;
  d.negative = value < 0;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", significant - 1, std::fabs(value));
  // buffer: d.ddddde[+-]XX
  std::string text(buffer);
  const auto e = text.find('e');
  for (size_t i = 0; i < e; ++i)
    if (text[i] != '.') d.digits += text[i];
  // The exponent counts from the first digit, so the point stands one place further: 300 prints as
  // 3.000000e+02, giving position 3 and, without its trailing zeros, the digits "3".
  d.pointPosition = std::atoi(text.c_str() + e + 1) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

std::string floatingText(double value, int significant, char exponentLetter) {
  // Infinities are held at the largest finite double of their sign, since the digit splitting
  // below needs an exponent in the text. NaN is not below 0 and takes the positive end.
  if (!std::isfinite(value)) value = value < 0 ? -DBL_MAX : DBL_MAX;
  const Decimal d = toDecimal(value, significant);
  std::string out = d.negative ? "-" : " ";
  if (d.digits.empty()) return out + "0";
  const int n = static_cast<int>(d.digits.size());
  const int p = d.pointPosition;
  // Fixed form from 0.01 up to the largest integer of `significant` digits;
  // below 1 at most `significant` places after the point (1/30 gives
  // .0333333), smaller values and larger ones in exponent form.
  const bool fixed = p <= significant && p >= -1;
  // n - p is the number of places the digits need after the point. A single 1/30 has 7 digits and
  // position -1, so 8 places, one too many; it is printed again with 7.
  if (fixed && p <= 0 && n - p > significant) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", significant, std::fabs(value));
    std::string text(buffer);
    while (text.back() == '0') text.pop_back();
    // Fixed values are at least 0.01, so a nonzero digit stops the stripping before the point is
    // reached. Cutting at the point drops the leading 0.
    return out + text.substr(text.find('.'));
  }
  if (fixed) {
    // The digits end at or before the point, so zeros fill the gap: 150 is "15" with position 3
    // and gets one.
    if (p >= n) {
      out += d.digits + std::string(static_cast<size_t>(p - n), '0');
    } else if (p <= 0) {
      // A negative position is the number of zeros right after the point: 0.01 is "1" with
      // position -1 and gives ".01".
      out += "." + std::string(static_cast<size_t>(-p), '0') + d.digits;
    } else {
      out += d.digits.substr(0, static_cast<size_t>(p)) + "." + d.digits.substr(static_cast<size_t>(p));
    }
    return out;
  }
  out += d.digits.substr(0, 1);
  if (n > 1) out += "." + d.digits.substr(1);
  // Exponent form has one digit before the point, hence one less than the position: 12345678 as a
  // single has position 8 and ends in E+07.
  const int exponent = p - 1;
  char tail[16];
  std::snprintf(tail, sizeof tail, "%c%c%02d", exponentLetter, exponent < 0 ? '-' : '+', std::abs(exponent));
  return out + tail;
}

// Parses a number text (as numberText writes it) back into its digits.
Decimal parseNumberText(std::string_view text) {
  Decimal d;
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  skipBlanks();
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    d.negative = text[i] == '-';
    ++i;
  }
  skipBlanks();
  std::string mantissa;
  // -1 means that no point was seen; a second point ends the mantissa.
  int pointAt = -1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      mantissa += c;
    } else if (c == '.' && pointAt < 0) {
      pointAt = static_cast<int>(mantissa.size());
    } else {
      break;
    }
  }
  if (pointAt < 0) pointAt = static_cast<int>(mantissa.size());
  int exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'D' || text[i] == 'e' || text[i] == 'd')) {
    exponent = std::atoi(std::string(text.substr(i + 1)).c_str());
  }
  // Strip leading zeros, moving the point.
  size_t lead = 0;
  while (lead < mantissa.size() && mantissa[lead] == '0') ++lead;
  d.digits = mantissa.substr(lead);
  // " 3.333333E-03" has its point after 1 digit and exponent -3, so the position is -2. Each
  // leading zero removed also moves the point one place left.
  d.pointPosition = pointAt - static_cast<int>(lead) + exponent;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.pointPosition = 0;
  return d;
}

}  // namespace

std::string numberText(int16_t value) { return numberText(static_cast<int32_t>(value)); }

std::string numberText(int32_t value) {
  // Widened first, because the smallest 32-bit value has no positive counterpart in 32 bits.
  const int64_t wide = value;
  return (wide < 0 ? "-" : " ") + std::to_string(wide < 0 ? -wide : wide);
}

std::string numberText(float value) { return floatingText(static_cast<double>(value), 7, 'E'); }

std::string numberText(double value) { return floatingText(value, 15, 'D'); }

std::string trimmedNumberText(int32_t value) {
  std::string text = numberText(value);
  if (text[0] == ' ') text.erase(0, 1);
  return text;
}

double numericValue(std::string_view text) { return leadingNumber(text).value; }

LeadingNumber leadingNumber(std::string_view text) {
  // Collect the characters of the number, skipping blanks, tabs and line feeds.
  std::string number;
  bool digitsSeen = false, pointSeen = false, inExponent = false, exponentSignAllowed = false;
  size_t i = 0;
  size_t end = 0;  // after the number's last character
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') continue;
    // A sign counts as the number's own only while nothing is collected. Blanks are not collected,
    // so "- 1" reads as -1.
    if (number.empty() && (c == '+' || c == '-')) {
      number += c;
      continue;
    }
    if (c >= '0' && c <= '9') {
      number += c;
      if (!inExponent) digitsSeen = true;
      exponentSignAllowed = false;
      // The end moves on digits, not on exponent letters or signs, so "1E" ends after the 1 and
      // the caller sees the E as remaining text.
      end = i + 1;
      continue;
    }
    if (c == '.' && !pointSeen && !inExponent) {
      pointSeen = true;
      number += c;
      if (digitsSeen) end = i + 1;
      continue;
    }
    if ((c == 'E' || c == 'e' || c == 'D' || c == 'd') && !inExponent) {
      inExponent = true;
      exponentSignAllowed = true;
      // strtod does not know the D exponent, so every exponent letter is stored as 'e'.
      number += 'e';
      continue;
    }
    if ((c == '+' || c == '-') && exponentSignAllowed) {
      number += c;
      exponentSignAllowed = false;
      continue;
    }
    break;
  }
  if (!digitsSeen) return {0.0, 0};
  // An exponent letter without digits counts as no exponent.
  while (!number.empty() && (number.back() == 'e' || number.back() == '+' || number.back() == '-')) number.pop_back();
  const double value = std::strtod(number.c_str(), nullptr);
  // An overflowing text such as "1E999" is held at the largest finite double.
  if (std::isinf(value)) return {value < 0 ? -DBL_MAX : DBL_MAX, end};
  return {value, end};
}

int16_t roundToInt16(double value) {
  if (std::isnan(value)) return 0;
  // nearbyint follows the current rounding mode, by default halves to even. The range tests must
  // come before the cast, which is undefined for values that do not fit.
  const double r = std::nearbyint(value);
  if (r >= 32767.0) return 32767;
  if (r <= -32768.0) return -32768;
  return static_cast<int16_t>(r);
}

int32_t roundToInt32(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::nearbyint(value);
  if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

std::string formatPicture(std::string_view numberTextOfValue, std::string_view picture) {
  const auto point = picture.find('.');
  const int integerField = static_cast<int>(point == std::string_view::npos ? picture.size() : point);
  const int decimalField = point == std::string_view::npos ? 0 : static_cast<int>(picture.size() - point - 1);
  Decimal d = parseNumberText(numberTextOfValue);

  // Digits as integer part and decimal part, rounded half up at the field.
  std::string all = d.digits;
  int p = d.pointPosition;
  // Makes the zeros after the point real digits: position -2 puts two in front, and the point then
  // stands at 0.
  if (p < 0) {
    all.insert(0, static_cast<size_t>(-p), '0');
    p = 0;
  }
  if (static_cast<int>(all.size()) < p + decimalField)
    all.append(static_cast<size_t>(p + decimalField) - all.size(), '0');
  const bool roundUp =
      static_cast<int>(all.size()) > p + decimalField && all[static_cast<size_t>(p + decimalField)] >= '5';
  all.resize(static_cast<size_t>(p + decimalField));
  // The carry runs left through the nines: 9.996 with two decimals is cut to "999", becomes "000"
  // and then "1000" with position 2, so "10.00".
  if (roundUp) {
    int i = static_cast<int>(all.size()) - 1;
    for (; i >= 0; --i) {
      if (all[static_cast<size_t>(i)] == '9') {
        all[static_cast<size_t>(i)] = '0';
      } else {
        ++all[static_cast<size_t>(i)];
        break;
      }
    }
    if (i < 0) {
      all.insert(0, "1");
      ++p;
    }
  }
  std::string integerPart = all.substr(0, static_cast<size_t>(p));
  const std::string decimalPart = all.substr(static_cast<size_t>(p));
  const size_t firstDigit = integerPart.find_first_not_of('0');
  integerPart = firstDigit == std::string::npos ? "" : integerPart.substr(firstDigit);
  // The 0 before the point appears only if the picture has a place for it; ".##" shows .5 as
  // ".50".
  if (integerPart.empty() && integerField > 0) integerPart = "0";

  std::string result = (d.negative ? "-" : "") + integerPart;
  if (point != std::string_view::npos) result += "." + decimalPart;
  if (result.size() <= picture.size()) return std::string(picture.size() - result.size(), ' ') + result;
  // 123.4 in "##.##" makes "123.40", one character too long; the last five are kept and the first
  // of them is overwritten, giving "%3.40".
  result = result.substr(result.size() - picture.size());
  result[0] = '%';
  return result;
}

int32_t secondsOfDay(std::string_view time) {
  // Digits are taken from fixed places without a check, and missing ones count as 0, so "15:29"
  // equals "15:29:00".
  auto digit = [&](size_t i) -> int32_t { return i < time.size() ? time[i] - '0' : 0; };
  const int32_t hours = digit(0) * 10 + digit(1);
  const int32_t minutes = digit(3) * 10 + digit(4);
  const int32_t seconds = digit(6) * 10 + digit(7);
  return 3600 * hours + 60 * minutes + seconds;
}

std::string clockText(int32_t seconds) {
  const int64_t count = std::llabs(static_cast<int64_t>(seconds));
  char buffer[32];
  // Hours do not wrap at a day: 90000 seconds show as "25:00:00".
  std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(count / 3600),
                static_cast<long long>((count % 3600) / 60), static_cast<long long>(count % 60));
  return buffer;
}

}  // namespace helpers
