// A Weston compositor of one test's own, with a runtime folder of its own:
// headless (outputs of a chosen size, no input) or nested in an X display,
// whose keyboard it passes to its clients (its window there has the focus,
// so keys typed with xdotool reach the Wayland window that Weston focuses).
// Its scene graph tells which
// windows are mapped.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/process/harness.hpp"

namespace kestrune::harness {

// Why the Wayland tests cannot run here, or "" when they can.
std::string compositorSkipReason();

class PrivateCompositor {
 public:
  struct Options {
    int width = 1600;
    int height = 1200;
    std::vector<std::string> extra;  // further options of weston's
    std::string nestedIn;            // an X display: weston's X11 backend there
  };
  explicit PrivateCompositor(const Options& options);
  ~PrivateCompositor();
  PrivateCompositor(const PrivateCompositor&) = delete;
  PrivateCompositor& operator=(const PrivateCompositor&) = delete;

  // False when weston did not come up.
  bool ready() const { return ready_; }
  // XDG_RUNTIME_DIR and WAYLAND_DISPLAY for its clients, and no X display.
  Env clientEnv() const;
  // What weston says of its scene graph: outputs, layers and views.
  std::string sceneGraph() const;
  // True when the scene graph holds a top-level window titled `title` of
  // process `pid`.
  bool showsWindow(const std::string& title, pid_t pid) const;

 private:
  bool focusOn(const std::string& display) const;

  TempDir runtime_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace kestrune::harness
