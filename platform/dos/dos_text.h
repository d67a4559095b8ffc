#pragma once
// Texts the DOS way: patterns with "?", the file name of a path, the DOS
// date and time as the log writes them.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/clock.h"

namespace platform {

// Whether the pattern ("?" matches any character) stands in the text at the
// 0-based position `at`; pre: at + pattern length <= text length.
bool patternMatchesAt(std::string_view text, size_t at, std::string_view pattern);

// The 1-based position of the rightmost occurrence of the pattern ("?"
// matches any character) that begins at or before position start, anywhere
// when start is -1; 0 when there is none.
int32_t findLastPattern(int32_t start, std::string_view text, std::string_view pattern);

// The characters after the last backslash of a path, the whole text without one.
std::string fileNameOnly(std::string_view path);

// "MM-DD-YYYY" of a date, "HH:MM:SS" of a time rounded to the nearest second.
std::string dateText(const DosDateTime& now);
std::string timeText(const DosDateTime& now);

}  // namespace platform
