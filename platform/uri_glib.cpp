#include <glib.h>

#include <memory>

#include "platform/uri.hpp"

namespace kestrune::platform {
namespace {

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using OwnedText = std::unique_ptr<char, GFreeDeleter>;

std::optional<std::string> take(char* owned) {
  OwnedText holder(owned);
  if (!holder) return std::nullopt;
  return std::string(holder.get());
}

}  // namespace

std::optional<UriParts> parseUri(std::string_view text) {
  const std::string copy(text);
  // An encoded query keeps an escaped "&" or "=" from splitting a value; a
  // host that is taken as written is never mapped as an international name
  // (so full-width letters or a soft hyphen never turn into "connect").
  GUri* uri =
      g_uri_parse(copy.c_str(),
                  static_cast<GUriFlags>(G_URI_FLAGS_ENCODED_QUERY | G_URI_FLAGS_NON_DNS), nullptr);
  if (uri == nullptr) return std::nullopt;
  UriParts parts;
  parts.scheme = g_uri_get_scheme(uri);
  if (const char* host = g_uri_get_host(uri)) parts.host = host;
  if (const char* query = g_uri_get_query(uri)) parts.query = query;
  g_uri_unref(uri);
  return parts;
}

std::optional<std::string> percentDecode(std::string_view text) {
  const std::string copy(text);
  return take(g_uri_unescape_string(copy.c_str(), nullptr));
}

std::optional<std::string> pathFromFileUri(std::string_view text) {
  const std::string copy(text);
  return take(g_filename_from_uri(copy.c_str(), nullptr, nullptr));
}

std::optional<std::string> peekScheme(std::string_view text) {
  const std::string copy(text);
  const char* scheme = g_uri_peek_scheme(copy.c_str());
  if (scheme == nullptr) return std::nullopt;
  return std::string(scheme);
}

}  // namespace kestrune::platform
