// Text measures shared by every check: lengths in UTF-16 code units and the
// platform's newline set, on UTF-8 text.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrune::base {

// Number of UTF-16 code units the UTF-8 text would take. A byte that does not
// start a valid sequence counts as one unit, as a replacement character would.
std::size_t utf16Length(std::string_view utf8);

// True for U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isNewline(char32_t c);

// True when the UTF-8 text holds any character of the newline set.
bool containsNewline(std::string_view utf8);

// True when every byte of the text is one of the bytes in `allowed`.
bool onlyCharsFrom(std::string_view text, std::string_view allowed);

}  // namespace kestrune::base
