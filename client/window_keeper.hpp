// The session window's size where the launcher fitted it into the work area
// ("/smart-sizing:WxH", "/window-position:XxY") and the client does not keep
// it: xfreerdp3 gives its window the remote desktop's size again whenever
// the session's graphics are reset (at every start and reconnection), and
// the SDL2 client makes its window as large as the remote desktop, of a
// fixed size. The adapter then sets the window as the launcher asked.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/freerdp.hpp"
#include "common/client_window.hpp"

namespace kestrune::client {

struct WindowRequest {
  common::WindowSize window;  // "/smart-sizing:WxH"
  std::optional<int> x;       // "/window-position:XxY"
  std::optional<int> y;
  common::WindowSize remote;  // "/size:WxH"
};

// What the list asks of the window (the last of each option); nothing
// without a window size and a remote desktop size, or for a client that
// keeps the window size itself (FreeRDP 2).
std::optional<WindowRequest> windowRequest(const std::vector<std::string>& args, ClientKind kind);

// Whether a window seen at `seen` is to be set as `request` asks. A window
// seen for the `first` time, at the remote desktop's size or at the size
// asked for: a new session window, put where it was asked to go. A window
// seen before: when the client gave it the remote desktop's size again. A
// size or a place the user chose stays.
bool needsPlacing(const WindowRequest& request, const common::WindowSize& seen, bool first);

// The environment a `kind` client is given when its window is kept: the
// SDL2 client's framebuffer drawn by SDL itself. Through a renderer (SDL's
// default) SDL replaces the client's first window with a new one when it
// first draws, and a wake-up that SDL then sends to the window that went
// ends the client with BadWindow, which the adapter's resize of that window
// makes likely; without the renderer the first window stays.
std::vector<std::pair<std::string, std::string>> windowFitVariables(ClientKind kind);

// Keeps the client's window as `request` asks while the client runs. It
// looks at every call while the session's window is coming (until
// kSettleTime after it first set one, kEagerTime at most), so that the
// window is set before the first picture is drawn at the larger size; then
// once every kCalmInterval, for the client's own resizes at reconnections.
class WindowKeeper {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kEagerTime{20};
  static constexpr std::chrono::seconds kSettleTime{2};
  static constexpr std::chrono::seconds kCalmInterval{1};

  WindowKeeper(int clientPid, WindowRequest request);
  // One look at the window when one is due; sets it when needed.
  void look();
  // Whether the window is still coming (looks at every call); never
  // without an X display.
  bool eager() const;

 private:
  int pid_;
  WindowRequest request_;
  Clock::time_point eagerUntil_;
  Clock::time_point lastLook_;
  common::ClientWindows display_;
  std::set<std::uint32_t> known_;  // the windows seen at the last look
};

}  // namespace kestrune::client
