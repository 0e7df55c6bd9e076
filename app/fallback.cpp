/*
 * Picks the action for a launch from the handled flag and the website setting, without carrying it
 * out.
 */
#include "app/fallback.hpp"

#include "platform/uri.hpp"

namespace kestrune::app {

std::string noBrowserText(const std::string& address) {
  return base::kNoBrowserText + address;
}

FallbackAction decideFallback(bool handled, const std::optional<std::string>& website) {
  if (handled) return {FallbackAction::Kind::Nothing, {}};
  if (website) {
    const auto address = platform::parseUri(*website);
    if (address && address->scheme.starts_with("http")) {
      return {FallbackAction::Kind::OpenWebsite, *website};
    }
  }
  return {FallbackAction::Kind::Alert, {}};
}

}  // namespace kestrune::app
