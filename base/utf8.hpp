// UTF-8 one character at a time: decoding, with U+FFFD for a byte that
// starts no valid sequence, and encoding.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::base {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Utf8Char {
  char32_t code;
  std::size_t length;  // bytes taken
};

// The shortest-form UTF-8 sequence of a scalar value at the start of `s`
// (not empty); nothing when there is none.
std::optional<Utf8Char> utf8At(std::string_view s);

// Calls `visit` with every character; an invalid byte is passed as U+FFFD.
template <typename Visit>
void forEachUtf8(std::string_view utf8, Visit visit) {
  while (!utf8.empty()) {
    const Utf8Char decoded = utf8At(utf8).value_or(Utf8Char{kReplacementCharacter, 1});
    visit(decoded.code);
    utf8.remove_prefix(decoded.length);
  }
}

// Appends the UTF-8 form of the scalar value `c`.
void appendUtf8(std::string& out, char32_t c);

}  // namespace kestrune::base
