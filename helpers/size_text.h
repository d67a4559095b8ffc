#pragma once
// The output size of a /S switch ("S36x48", the switch letter included) or
// of Kgui's Size field ("24 x 36"), read the way the converter reads it:
// cut at every s, x, S, X and double quote, the first two of the first
// five parts that are above 0 are the sides. Each part is a number of
// inches, or a number with cm or mm after it (any case); a decimal comma
// reads as a point, and blanks do not count. A part that holds anything
// else makes the text no size at all: never silently inches.
#include <optional>
#include <string>
#include <string_view>

namespace helpers {

// One part: its length in inches (0 for an empty part), nullopt when it is
// not a length.
std::optional<double> sizePartInInches(std::string_view part);

struct SizeReading {
  bool readable = true;  // every part is a length
  int sides = 0;         // how many sides above 0 were found (at most 2)
  double first = 0.0, second = 0.0;
  std::string unreadablePart;  // the first part that is not a length
  // Two sides above 0 and nothing unreadable.
  bool valid() const { return readable && sides == 2; }
};
SizeReading readSizeText(std::string_view text);

}  // namespace helpers
