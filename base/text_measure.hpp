// Text measures shared by every check: lengths in UTF-16 code units and the
// platform's newline set, on UTF-8 text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::base {

// One character of UTF-8 text and the bytes it takes.
struct Utf8Char {
  char32_t code;
  std::size_t length;
};

// The first character of the text when it starts with a valid, shortest-form
// UTF-8 sequence of a scalar value; nothing otherwise and for an empty text.
std::optional<Utf8Char> firstChar(std::string_view utf8);

// Calls `visit` with every character of the UTF-8 text; a byte that does not
// start a valid sequence is passed as U+FFFD.
template <typename Visit>
void forEachChar(std::string_view utf8, Visit visit) {
  while (!utf8.empty()) {
    const Utf8Char c = firstChar(utf8).value_or(Utf8Char{0xFFFD, 1});
    visit(c.code);
    utf8.remove_prefix(c.length);
  }
}

// Appends the scalar value `c` to `out` in UTF-8.
void appendUtf8(std::string& out, char32_t c);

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
