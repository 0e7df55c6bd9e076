#include "app/launcher.hpp"

#include "app/delegate.hpp"
#include "app/guard.hpp"
#include "platform/main_loop.hpp"

namespace kestrune::app {

int runLauncher(const std::vector<std::string>& arguments) {
  Delegate delegate;
  const std::vector<connect::OpenItem> event = connect::openEventFrom(arguments);
  platform::runWhenIdle(guarded([&delegate] { delegate.applicationDidFinishLaunching(); }));
  if (!event.empty()) {
    platform::runWhenIdle(guarded([&delegate, event] { delegate.openURLs(event); }));
  }
  platform::runMainLoop();
  return 0;
}

}  // namespace kestrune::app
