#include "app/launcher.hpp"

#include "app/delegate.hpp"
#include "app/guard.hpp"
#include "common/core_files.hpp"
#include "platform/main_loop.hpp"

namespace kestrune::app {

int runLauncher(const std::vector<std::string>& arguments) {
  // A link carries the token, which brings the password: from here on no
  // core file, neither of this process nor of the helpers and the client
  // it starts or becomes, which inherit the limit.
  common::forbidCoreFiles();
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
