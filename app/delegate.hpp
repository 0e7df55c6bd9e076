// The application delegate: receives the launch and the open event.
#pragma once

#include <vector>

#include "connect/event_items.hpp"

namespace kestrune::app {

class Delegate {
 public:
  // The open event. Marks the run as handled first, then opens the first
  // item; never returns.
  [[noreturn]] void openURLs(const std::vector<connect::OpenItem>& items);

  // Arms the no-link fallback, one second from now.
  void applicationDidFinishLaunching();

  bool handled() const { return handled_; }
  void setHandled(bool handled) { handled_ = handled; }

 private:
  void noLinkFallback() const;

  bool handled_ = false;
};

}  // namespace kestrune::app
