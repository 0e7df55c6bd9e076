// What the fuzz targets share: a check that aborts, and reference measures of
// text written apart from the launcher's own, so that the two can disagree.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kestrune::fuzz {

// Ends the run with a report when a property does not hold; libFuzzer keeps
// the input that did it.
inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", property);
  std::abort();
}

// The input as text.
inline std::string textOf(const unsigned char* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// UTF-16 units of valid UTF-8 text: one per sequence, two for four-byte ones.
inline std::size_t utf16Units(std::string_view utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) units += 1;
    if (c >= 0xF0) units += 1;
  }
  return units;
}

// True when the text holds a newline character of the platform's set, in any
// of its UTF-8 forms: U+000A to U+000D, U+0085, U+2028, U+2029.
inline bool hasNewline(std::string_view utf8) {
  for (std::string_view form :
       {"\n", "\v", "\f", "\r", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    if (utf8.find(form) != std::string_view::npos) return true;
  }
  return false;
}

// True when every byte of `text` is in `allowed`.
inline bool onlyFrom(std::string_view text, std::string_view allowed) {
  for (char c : text) {
    if (allowed.find(c) == std::string_view::npos) return false;
  }
  return true;
}

inline bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// How deep the arrays and objects of JSON text nest (1 for a flat object).
inline int nesting(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace kestrune::fuzz
