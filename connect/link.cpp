/*
 * Extracts the token from a connect link by parsing the address, splitting its query into decoded
 * items and testing the chosen value. Decoding comes before the test, so the token rule applies to
 * the value that is used.
 */
#include "connect/link.hpp"

#include "base/text_measure.hpp"
#include "common/split.hpp"
#include "platform/uri.hpp"

namespace kestrune::connect {
namespace {

// Has no "%", so a value kept as written because its escape was broken fails isValidToken.
constexpr std::string_view kTokenAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";

std::string decoded(std::string_view text) {
  return platform::percentDecode(text).value_or(std::string(text));
}

QueryItem itemFrom(std::string_view written) {
  // Splitting before decoding keeps an escaped "%3D" inside its part; "t=a=b" gives "t" and "a=b".
  const auto equals = written.find('=');
  if (equals == std::string_view::npos) return {decoded(written), std::nullopt};
  return {decoded(written.substr(0, equals)), decoded(written.substr(equals + 1))};
}

}  // namespace

std::vector<QueryItem> queryItems(std::string_view query) {
  std::vector<QueryItem> items;
  for (const std::string_view item : common::splitAll(query, '&')) items.push_back(itemFrom(item));
  return items;
}

bool isValidToken(std::string_view token) {
  const std::size_t length = base::utf16Length(token);
  return length >= 16 && length <= 200 && base::onlyCharsFrom(token, kTokenAlphabet);
}

std::optional<std::string> tokenFromLink(std::string_view link) {
  const auto parts = platform::parseUri(link);
  if (!parts || parts->host != "connect" || !parts->query) return std::nullopt;
  std::optional<std::string> token;
  for (auto& item : queryItems(*parts->query)) {
    // A later "t" without "=" clears an earlier token, and the link is then refused.
    if (item.name == "t") token = std::move(item.value);
  }
  if (!token || !isValidToken(*token)) return std::nullopt;
  return token;
}

}  // namespace kestrune::connect
