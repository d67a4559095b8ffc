#pragma once
// Searching texts the DOS way: patterns with "?", the file name of a path.
#include <cstdint>
#include <string>
#include <string_view>

namespace helpers {

// Whether the pattern ("?" matches any character) stands in the text at the
// 0-based position `at`; pre: at + pattern length <= text length.
bool patternMatchesAt(std::string_view text, size_t at, std::string_view pattern);

// The 1-based position of the rightmost occurrence of the pattern ("?"
// matches any character) that begins at or before position start, anywhere
// when start is -1; 0 when there is none.
int32_t findLastPattern(int32_t start, std::string_view text, std::string_view pattern);

// The characters after the last backslash of a path, the whole text without one.
std::string fileNameOnly(std::string_view path);

}  // namespace helpers
