/*
 * Reads a size text into two sides in inches. readSizeText cuts it at the delimiters and gives
 * each piece to sizePartInInches, which takes the number from leadingNumber and treats all that
 * follows as the unit. The switch letter is itself a delimiter, so "S36x48" begins with an empty
 * piece of length 0, which uses up one of the five parts.
 */
#include "helpers/size_text.h"

#include "helpers/number_text.h"

namespace helpers {
namespace {

constexpr int kSizeParts = 5;
constexpr double kCentimetresPerInch = 2.54;

bool isSizeDelimiter(char c) { return c == 's' || c == 'x' || c == 'S' || c == 'X' || c == '"'; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::optional<double> sizePartInInches(std::string_view part) {
  std::string text(part);
  // A decimal comma between digits is a point (when there is no point).
  if (const size_t comma = text.find(','); comma != std::string::npos && text.find('.') == std::string::npos &&
                                          comma > 0 && comma + 1 < text.size() && text[comma - 1] >= '0' &&
                                          text[comma - 1] <= '9' && text[comma + 1] >= '0' && text[comma + 1] <= '9')
    text[comma] = '.';
  const LeadingNumber number = leadingNumber(text);
  std::string unit;
  for (size_t i = number.end; i < text.size(); ++i)
    if (!isBlank(text[i])) unit += upper(text[i]);
  // No number: an empty piece is length 0, but a unit alone, as in "Scmx45cm", is unreadable.
  if (number.end == 0) return unit.empty() ? std::optional<double>(0.0) : std::nullopt;
  if (unit.empty() || unit == "IN") return number.value;
  if (unit == "CM") return number.value / kCentimetresPerInch;
  if (unit == "MM") return number.value / (10.0 * kCentimetresPerInch);
  return std::nullopt;
}

SizeReading readSizeText(std::string_view text) {
  SizeReading reading;
  size_t start = 0;
  int part = 0;
  // Runs one step past the last character so that the final piece is read too.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !isSizeDelimiter(text[i])) continue;
    const std::string_view piece = text.substr(start, i - start);
    start = i + 1;
    const auto inches = sizePartInInches(piece);
    if (!inches) {
      if (reading.readable) reading.unreadablePart = std::string(piece);
      // The loop goes on and may still fill in sides, so callers must ask valid(), not just sides.
      reading.readable = false;
    } else if (part < kSizeParts && reading.sides < 2 && *inches > 0.0) {
      (reading.sides == 0 ? reading.first : reading.second) = *inches;
      ++reading.sides;
    }
    ++part;
  }
  return reading;
}

}  // namespace helpers
