/*
 * Cleans, counts, checks and sorts byte strings without regard to locale. The text functions make
 * a single pass from left to right, carrying a little state such as an open quote or a point
 * already seen. Both counting functions pass their totals through one clamp, and the sort takes
 * its order from one byte comparison. No state is kept between calls.
 */
#include "screenkit/strings.h"

#include <algorithm>
#include <utility>

#include "platform/dos/dos_text.h"

namespace screenkit {
namespace {

constexpr size_t kMaxPathName = 64;

// Clamps instead of wrapping: a count of 40000 comes back as 32767, where a plain cast would give
// -25536.
int16_t held(size_t n) { return static_cast<int16_t>(std::min<size_t>(n, INT16_MAX)); }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Byte by byte over the common length; when equal there, the shorter first.
int compareBytes(const std::string& a, const std::string& b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    // Compared as unsigned, or bytes from 0x80 up could turn negative and sort before the letters.
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

std::string removeUnquotedBlanks(std::string_view text) {
  std::string out;
  // A quote that is never closed protects every blank up to the end of the text.
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c != ' ' || quoted) out += c;
  }
  return out;
}

int16_t countCharsInSet(std::string_view text, std::string_view set) {
  if (set.empty()) return 0;
  return held(static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [&](char c) { return set.find(c) != std::string_view::npos; })));
}

int16_t countPattern(std::string_view text, std::string_view pattern) {
  // An empty pattern must not reach the loop, where a match would advance the position by zero.
  if (text.empty() || pattern.empty() || pattern.size() > text.size()) return 0;
  size_t found = 0;
  for (size_t at = 0; at + pattern.size() <= text.size();) {
    if (platform::patternMatchesAt(text, at, pattern)) {
      ++found;
      // Skipping the whole match prevents overlap: "AA" in "AAA" matches at 0, and position 2
      // leaves too little text, so the count is 1.
      at += pattern.size();
    } else {
      ++at;
    }
  }
  return held(found);
}

int16_t isValidPathName(std::string_view text) {
  if (text.empty() || text.size() > kMaxPathName) return 0;
  // Allows one point per path component. A backslash clears it, so "A.B\C.D" passes and "A.B.C"
  // fails.
  bool pointInPart = false;
  char previous = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto code = static_cast<unsigned char>(c);
    switch (c) {
      case '.':
        if (i == 0 || previous == '\\' || previous == ':' || pointInPart) return 0;
        pointInPart = true;
        break;
      case '\\':
        if (previous == '\\') return 0;
        pointInPart = false;
        break;
      case ':':
        // A colon may only be the second character, after a drive letter.
        if (i != 1 || !isLetter(text[0])) return 0;
        break;
      case '"':
      case '/':
      case '[':
      case ']':
      case '*':
      case '?':
      case '|':
      case '<':
      case '>':
      case '+':
      case '=':
      case ';':
      case ',': return 0;
      default:
        if (code < 33) return 0;
    }
    previous = c;
  }
  // A name must follow the last separator, so "C:" and "ART\" are refused.
  return (previous == ':' || previous == '\\') ? 0 : -1;
}

void sortStrings(std::vector<std::string>& list, int16_t firstItem, int16_t count, int16_t descending) {
  if (count < 2 || firstItem < 0 || static_cast<size_t>(firstItem) >= list.size()) return;
  const size_t first = static_cast<size_t>(firstItem);
  // The index of the last item, inclusive. The guard above ensures at least one item, so the
  // subtraction cannot go below zero.
  const size_t last = std::min(list.size(), first + static_cast<size_t>(count)) - 1;
  auto before = [descending](const std::string& a, const std::string& b) {
    const int order = compareBytes(a, b);
    return descending != 0 ? order > 0 : order < 0;
  };
  // Each range is split around the value of its middle item; the larger part
  // waits on the stack and the smaller is split next, so the stack stays
  // within the logarithm of the count.
  std::vector<std::pair<size_t, size_t>> pending{{first, last}};
  while (!pending.empty()) {
    auto [low, high] = pending.back();
    pending.pop_back();
    while (low < high) {
      // A copy, since the swaps may move the item itself. Rounding the middle down keeps the pivot
      // off the last position, without which a split could return the same range for ever.
      const std::string pivot = list[low + (high - low) / 2];
      size_t i = low, j = high;
      for (;;) {
        while (before(list[i], pivot)) ++i;
        while (before(pivot, list[j])) --j;
        if (i >= j) break;
        list[i].swap(list[j]);
        ++i;
        --j;
      }
      // [low, j] and [j + 1, high] are both shorter than [low, high].
      if (j - low < high - j) {
        pending.emplace_back(j + 1, high);
        high = j;
      } else {
        pending.emplace_back(low, j);
        low = j + 1;
      }
    }
  }
}

}  // namespace screenkit
