// Connect links: "kestrune://connect?t=TOKEN".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/texts.hpp"

namespace kestrune::connect {

// The alert for a link without a usable token.
using base::kLinkAlert;

struct QueryItem {
  std::string name;
  std::optional<std::string> value;  // nothing for an item without "="
};

// The query split at "&", each item at its first "=", name and value
// percent-decoded (a plus sign stays). An escape that cannot be decoded is
// kept as written, so that it fails every later test.
std::vector<QueryItem> queryItems(std::string_view query);

// True for 16 to 200 characters of "A-Z a-z 0-9 - _".
bool isValidToken(std::string_view token);

// The token of a connect link: the host must be exactly "connect", the last
// query item named "t" decides and its value must be a valid token. The
// scheme and everything else are not examined.
std::optional<std::string> tokenFromLink(std::string_view link);

}  // namespace kestrune::connect
