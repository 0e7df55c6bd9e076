// The session window on the desktop the user has: the remote desktop keeps
// its size, and where it would not fit on the screen with the window
// manager's frame, the window is made smaller and the picture scaled.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/screen.hpp"

namespace kestrune::launch {

// The session window's client area and where its frame goes, in logical
// pixels.
struct WindowFit {
  int width = 0;
  int height = 0;
  // The frame's top left corner; none where the window manager places it.
  std::optional<int> x;
  std::optional<int> y;
};

// The window for a remote desktop of kSessionWidth x `height` on `screen`:
// nothing when that desktop and the frame fit in the work area (the whole
// screen where there is none). Else the largest client area of the same
// aspect ratio that fits, centred in the work area when the work area is
// known. Nothing too when nothing of the screen is left.
std::optional<WindowFit> fitWindow(int height, const std::optional<platform::MainScreen>& screen);

// The client's arguments for `fit`: "/smart-sizing:WxH" (the window's size,
// the picture scaled to it) and, with a place, "/window-position:XxY".
std::vector<std::string> windowArgs(const std::optional<WindowFit>& fit);

// `args` with `window` put in before the drive argument, which stays last.
std::vector<std::string> withWindowArgs(std::vector<std::string> args,
                                        const std::vector<std::string>& window);

}  // namespace kestrune::launch
