// Address parsing, as the desktop's URI parser does it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune::platform {

struct UriParts {
  std::string scheme;                // lower case, as the parser gives it
  std::optional<std::string> host;   // decoded; nothing when the address has none
  std::optional<std::string> query;  // still percent-encoded; nothing when absent
};

// Parses an absolute address; nothing when the text is not a valid one.
std::optional<UriParts> parseUri(std::string_view text);

// Percent-decodes `text` (a plus sign stays a plus sign); nothing when an
// escape is malformed or decodes to a NUL.
std::optional<std::string> percentDecode(std::string_view text);

// The local path a `file:` address names; nothing for any other address.
std::optional<std::string> pathFromFileUri(std::string_view text);

// The scheme of an absolute address (RFC 3986: a letter, then letters, digits,
// "+", "-" or ".", then a colon), lower case; nothing when the text has none.
std::optional<std::string> peekScheme(std::string_view text);

}  // namespace kestrune::platform
