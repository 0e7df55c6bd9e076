#include "app/delegate.hpp"

#include <cstdlib>

#include "app/alert.hpp"
#include "app/fallback.hpp"
#include "app/settings.hpp"
#include "connect/open_event.hpp"
#include "platform/browser.hpp"
#include "platform/main_loop.hpp"

namespace kestrune::app {

void Delegate::openURLs(const std::vector<OpenItem>& items) {
  setHandled(true);
  connect::openItem(items.front());
}

void Delegate::applicationDidFinishLaunching() {
  platform::runAfter(1000, [this] { noLinkFallback(); });
}

void Delegate::noLinkFallback() const {
  const FallbackAction action = decideFallback(handled(), plistValue(kWebSetting));
  switch (action.kind) {
    case FallbackAction::Kind::Nothing:
      return;
    case FallbackAction::Kind::OpenWebsite:
      platform::openInBrowser(action.address);
      std::exit(0);
    case FallbackAction::Kind::Alert:
      alertAndQuit(kNoLinkText);
  }
}

}  // namespace kestrune::app
