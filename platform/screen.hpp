// The main screen's frame, in logical pixels, read from the desktop's display
// server through one small backend per server.
#pragma once

#include <optional>

namespace kestrune::platform {

struct ScreenFrame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// What one display server told of its screens.
struct ScreenAnswer {
  bool reached = false;             // a connection to the server was opened
  std::optional<ScreenFrame> main;  // its main screen, when it has one
};

// One display server. Each call opens a connection of its own and closes it
// before it returns, so nothing of the display is left to the RDP client.
struct ScreenBackend {
  bool (*reachable)();    // a connection can be opened
  ScreenAnswer (*ask)();  // the main screen
};

// Wayland: the first wl_output, its logical size (xdg-output when the
// compositor has it, else the mode turned and divided by the scale).
extern const ScreenBackend waylandScreens;
// X11: the RandR monitor marked primary, else the first; the whole screen
// when the server has no RandR.
extern const ScreenBackend x11Screens;

// The servers in the order the toolkit tries them: Wayland, then X11.
// The main screen of the first server that is reached; nothing when none is
// reached or it has no screen.
std::optional<ScreenFrame> mainScreenFrame();

}  // namespace kestrune::platform
