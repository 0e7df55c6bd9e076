/*
 * Routes a launch down one of two roads: an open event opens its first item, while a delayed task
 * opens the website or shows an alert if no event came. The handled flag is all the two roads
 * share.
 */
#include "app/delegate.hpp"

#include <cstdio>
#include <cstdlib>

#include "app/fallback.hpp"
#include "app/guard.hpp"
#include "base/alert.hpp"
#include "base/settings.hpp"
#include "connect/open_item.hpp"
#include "platform/browser.hpp"
#include "platform/main_loop.hpp"

namespace kestrune::app {
namespace {

// How long after the start the no-link fallback looks whether an open event
// came.
constexpr unsigned kFallbackDelayMs = 1000;

}  // namespace

void Delegate::openURLs(const std::vector<connect::OpenItem>& items) {
  // Must come before openItem: control does not come back from there, so a later line would never
  // set the flag.
  setHandled(true);
  // Needs at least one item, since front() on an empty vector is undefined; runLauncher checks
  // this before it queues the call.
  connect::openItem(items.front());
}

void Delegate::applicationDidFinishLaunching() {
  platform::runAfter(kFallbackDelayMs, guarded([this] { noLinkFallback(); }));
}

void Delegate::noLinkFallback() const {
  const FallbackAction action = decideFallback(handled(), base::plistValue(base::kWebSetting));
  switch (action.kind) {
    case FallbackAction::Kind::Nothing:
      return;
    case FallbackAction::Kind::OpenWebsite:
      if (!platform::openInBrowser(action.address)) {
        std::fprintf(stderr, "kestrune: the website could not be opened in a browser\n");
        base::alertAndQuit(noBrowserText(action.address));
      }
      std::exit(0);
    case FallbackAction::Kind::Alert:
      base::alertAndQuit(kNoLinkText);
  }
}

}  // namespace kestrune::app
