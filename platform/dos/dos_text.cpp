/*
 * Searches text from the right and formats the DOS date and time. findLastPattern works in 1-based
 * positions with 0 for "none", and fileNameOnly relies on exactly that to cut a path.
 */
#include "platform/dos/dos_text.h"

#include <cstdio>

namespace platform {

bool patternMatchesAt(std::string_view text, size_t at, std::string_view pattern) {
  for (size_t k = 0; k < pattern.size(); ++k)
    if (pattern[k] != '?' && pattern[k] != text[at + k]) return false;
  return true;
}

int32_t findLastPattern(int32_t start, std::string_view text, std::string_view pattern) {
  if (text.empty() || pattern.empty() || pattern.size() > text.size()) return 0;
  const auto lastStart = static_cast<int32_t>(text.size() - pattern.size()) + 1;  // 1-based
  // Capping the start keeps patternMatchesAt inside the text: for "ABCABC" and "B?" the last start
  // is 6 - 2 + 1 = 5. A start of 0 finds nothing.
  int32_t from = start == -1 || start > lastStart ? lastStart : start;
  for (int32_t position = from; position >= 1; --position)
    if (patternMatchesAt(text, static_cast<size_t>(position - 1), pattern)) return position;
  return 0;
}

std::string fileNameOnly(std::string_view path) {
  const int32_t last = findLastPattern(-1, path, "\\");
  // The 1-based position of the backslash is the 0-based index after it: 5 in "C:\A\B.TBL" gives
  // "B.TBL", and 0 gives the whole text.
  return std::string(path.substr(static_cast<size_t>(last)));
}

std::string dateText(const DosDateTime& now) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", now.month % 100, now.day % 100, now.year % 10000);
  return buffer;
}

std::string timeText(const DosDateTime& now) {
  int hour = now.hour, minute = now.minute, second = now.second;
  if (now.hundredths >= 50) {
    if (++second == 60) {
      second = 0;
      if (++minute == 60) {
        minute = 0;
        // The hour is not carried into the date, so 23:59:59.50 reads 24:00:00.
        ++hour;
      }
    }
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hour % 100, minute, second);
  return buffer;
}

}  // namespace platform
