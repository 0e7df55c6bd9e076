#include "base/text_measure.hpp"

#include <optional>

#include "base/utf8.hpp"

namespace kestrune::base {
namespace {

// The visible sign that stands for a control character: its control picture
// (U+2400 to U+2421) for C0 and DEL, the replacement character for C1.
char32_t visibleFor(char32_t c) {
  if (c < 0x20) return 0x2400 + c;
  if (c == 0x7F) return 0x2421;
  if (c >= 0x80 && c <= 0x9F) return kReplacementCharacter;
  return c;
}

}  // namespace

std::string displayable(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  forEachUtf8(utf8,
              [&](char32_t c) { appendUtf8(out, c == '\n' || c == '\t' ? c : visibleFor(c)); });
  return out;
}

std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  forEachUtf8(utf8, [&](char32_t c) { units += c >= 0x10000 ? 2 : 1; });
  return units;
}

bool isNewline(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool containsNewline(std::string_view utf8) {
  bool found = false;
  forEachUtf8(utf8, [&](char32_t c) { found = found || isNewline(c); });
  return found;
}

bool onlyCharsFrom(std::string_view text, std::string_view allowed) {
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

}  // namespace kestrune::base
