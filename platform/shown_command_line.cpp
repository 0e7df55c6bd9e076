/*
 * Decides by the text before an argument's first colon whether it is a link, and only then cuts
 * that argument in place.
 */
#include "platform/shown_command_line.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace kestrune::platform {
namespace {

bool isSchemeCharacter(char c) {
  // The cast is needed because std::isalnum is undefined for a negative char, which a UTF-8 byte
  // can be.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Whether `arg` starts with "SCHEME:" (a letter, then letters, digits, "+",
// "-" or "."), the scheme not "file" in any case.
bool isLink(std::string_view arg) {
  const std::size_t colon = arg.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view scheme = arg.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0])) ||
      !std::all_of(scheme.begin(), scheme.end(), isSchemeCharacter)) {
    return false;
  }
  std::string lower(scheme);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower != "file";
}

}  // namespace

std::vector<std::string> withoutLinkQueries(std::vector<std::string> argv) {
  for (auto& arg : argv) {
    // Without "?" or "#" the search gives npos; std::min turns it into the size, so erase removes
    // nothing instead of throwing.
    if (isLink(arg)) arg.erase(std::min(arg.find_first_of("?#"), arg.size()));
  }
  return argv;
}

}  // namespace kestrune::platform
