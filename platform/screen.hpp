// The main screen's frame, its work area and the window manager's frame
// around a window, in logical pixels, read from the desktop's display server
// through one small backend per server.
#pragma once

#include <optional>

namespace kestrune::platform {

struct ScreenFrame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// What a window manager draws around a normal window, on each side.
struct Extents {
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
};

// The main screen as a window sees it.
struct MainScreen {
  ScreenFrame frame;
  // The part of the screen that panels and docks leave to windows; none
  // when the server does not say.
  std::optional<ScreenFrame> workArea;
  // The frame around a normal window; none when the window manager does
  // not say (or there is none).
  Extents decoration;
};

// What one display server told of its screens.
struct ScreenAnswer {
  bool reached = false;                 // a connection to the server was opened
  std::optional<ScreenFrame> main;      // its main screen, when it has one
  std::optional<ScreenFrame> workArea;  // of the main screen
  Extents decoration;
};

// One display server. Each call opens a connection of its own and closes it
// before it returns, so nothing of the display is left to the RDP client.
struct ScreenBackend {
  bool (*reachable)();    // a connection can be opened
  ScreenAnswer (*ask)();  // the main screen, its work area and the frame
};

// Wayland: the first wl_output, its logical size (xdg-output when the
// compositor has it, else the mode turned and divided by the scale). A
// client learns neither panels nor where its window goes there: no work
// area, and a frame as high as kWaylandPanelAllowance and
// kWaylandTitleBarAllowance together, so that a window that high fits.
extern const ScreenBackend waylandScreens;
// X11: the RandR monitor marked primary, else the first; the whole screen
// when the server has no RandR. The work area: the window manager's
// per-monitor one (_GTK_WORKAREAS_D<desktop>) where it publishes one, else
// _NET_WORKAREA of the current desktop, cut to the monitor. The frame: what
// the window manager answers to _NET_REQUEST_FRAME_EXTENTS for a window that
// is never mapped.
extern const ScreenBackend x11Screens;

// A top bar (GNOME Shell 32, Weston's panel 32) or a bottom panel (KDE
// Plasma 44), and a title bar (Mutter, KWin and Weston draw 24 to 38 for
// an XWayland window), with a few pixels to spare.
inline constexpr double kWaylandPanelAllowance = 48;
inline constexpr double kWaylandTitleBarAllowance = 40;

// The servers in the order the toolkit tries them: Wayland, then X11.
// The main screen of the first server that is reached; nothing when none is
// reached or it has no screen.
std::optional<MainScreen> mainScreen();

}  // namespace kestrune::platform
