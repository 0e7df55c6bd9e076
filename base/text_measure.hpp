// Text measures shared by every check: lengths in UTF-16 code units and the
// platform's newline set, on UTF-8 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrune::base {

// Number of UTF-16 code units the UTF-8 text would take. A byte that does not
// start a valid sequence counts as one unit, as a replacement character would.
std::size_t utf16Length(std::string_view utf8);

// True for U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isNewline(char32_t c);

// True when the UTF-8 text holds any character of the newline set.
bool containsNewline(std::string_view utf8);

// The text as it can be shown on a screen or a terminal: line feeds and tabs
// stay; every other control character (U+0000 to U+001F, U+007F, U+0080 to
// U+009F) becomes a visible sign, and a byte that is not UTF-8 becomes
// U+FFFD. Nothing else changes, and nothing is cut.
std::string displayable(std::string_view utf8);

// True when every byte of the text is one of the bytes in `allowed`.
bool onlyCharsFrom(std::string_view text, std::string_view allowed);

}  // namespace kestrune::base
