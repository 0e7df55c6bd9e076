// The main screen's frame, in logical pixels.
#pragma once

#include <optional>

namespace kestrune::platform {

struct Frame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct ScreenBackend {
  std::optional<Frame> (*mainFrame)();
};

// The primary monitor of the desktop's display, else its first monitor.
extern const ScreenBackend gdkScreens;
// No display: no screen.
extern const ScreenBackend nullScreens;

// The main screen's frame, or nothing when there is no display or no monitor.
std::optional<Frame> mainScreenFrame();

}  // namespace kestrune::platform
