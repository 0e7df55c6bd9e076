// Cutting a text at a separator: the one split of the programs' lists
// (hand-over lines, search folders, option fields, query items, lines).
#pragma once

#include <string_view>
#include <vector>

namespace kestrune::common {

// Every piece of `text` between the separators, empty ones included: "a::b"
// gives "a", "", "b"; "" gives one empty piece.
inline std::vector<std::string_view> splitAll(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t end = text.find(separator);
    pieces.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + 1);
  }
}

// The pieces of a text whose separator ends each piece: data after the last
// separator is one more piece, and "" is none ("a\n" gives "a", "a\nb" gives
// "a", "b").
inline std::vector<std::string_view> splitEnded(std::string_view text, char terminator) {
  std::vector<std::string_view> pieces = splitAll(text, terminator);
  if (pieces.back().empty()) pieces.pop_back();
  return pieces;
}

}  // namespace kestrune::common
