#include "app/fallback.hpp"

#include "platform/uri.hpp"

namespace kestrune::app {

std::string noBrowserText(const std::string& address) {
  return "无法打开浏览器。\n\n请自己打开浏览器，访问下面的网址，在「我的电脑」里点「连接」：\n\n" +
         address;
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
