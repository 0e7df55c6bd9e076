/*
 * Decodes UTF-8 one character at a time and builds the length, newline and display functions on
 * that. firstChar validates a single sequence, and forEachChar steps past it, or past one bad
 * byte, so visitors receive only scalar values. displayable encodes what it visits again through
 * appendUtf8.
 */
#include "base/text_measure.hpp"

namespace kestrune::base {
namespace {

// The visible sign that stands for a control character: its control picture
// (U+2400 to U+2421) for C0 and DEL, the replacement character for C1.
char32_t visibleFor(char32_t c) {
  // Control pictures lie in the same order as the C0 codes: escape, 0x1B, becomes U+241B.
  if (c < 0x20) return 0x2400 + c;
  if (c == 0x7F) return 0x2421;
  if (c >= 0x80 && c <= 0x9F) return 0xFFFD;
  return c;
}

}  // namespace

std::optional<Utf8Char> firstChar(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return Utf8Char{b0, 1};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    // The minimum is the smallest code that needs this length. Bytes C0 80 decode to 0, below
    // 0x80, and are refused as an overlong form.
    length = 2, code = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, code = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, code = b0 & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (s.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E4 BD A0 goes from 0x4 to 0x13D to 0x4F60.
    code = (code << 6) | (b & 0x3F);
  }
  // Surrogates are refused too, as they are not scalar values.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  return Utf8Char{code, length};
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // For example, U+20AC becomes E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string displayable(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  forEachChar(utf8,
              [&](char32_t c) { appendUtf8(out, c == '\n' || c == '\t' ? c : visibleFor(c)); });
  return out;
}

std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  // Codes from U+10000 up take a surrogate pair, so U+1F600 counts as 2.
  forEachChar(utf8, [&](char32_t c) { units += c >= 0x10000 ? 2 : 1; });
  return units;
}

bool isNewline(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool containsNewline(std::string_view utf8) {
  bool found = false;
  forEachChar(utf8, [&](char32_t c) { found = found || isNewline(c); });
  return found;
}

bool onlyCharsFrom(std::string_view text, std::string_view allowed) {
  // An empty text passes, as it holds no byte outside the set.
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

}  // namespace kestrune::base
