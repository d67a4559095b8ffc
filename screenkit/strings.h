#pragma once
// String and list utilities of the front end. Strings are code page 437
// byte strings; counts are 16-bit and held at 32767.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace screenkit {

// The text without the blanks that stand outside double quotes (each double
// quote switches between outside and inside and stays in the text).
std::string removeUnquotedBlanks(std::string_view text);
// How many characters of the text occur anywhere in the set.
int16_t countCharsInSet(std::string_view text, std::string_view set);
// How many times the pattern occurs in the text, from the left, without
// overlap; "?" in the pattern matches any character.
int16_t countPattern(std::string_view text, std::string_view pattern);
// -1 when the text is a syntactically valid DOS path or file name of 1 to
// 64 characters, 0 otherwise.
int16_t isValidPathName(std::string_view text);
// Sorts the count strings from list item firstItem on, ascending (descending
// when descending is not 0): byte by byte over the common length, then the
// shorter first. An iterative quicksort (middle item as pivot, an explicit
// stack of pending ranges). Items outside the list are not touched.
void sortStrings(std::vector<std::string>& list, int16_t firstItem, int16_t count, int16_t descending);

}  // namespace screenkit
