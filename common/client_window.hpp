// The RDP client's session window on the X display, for the adapter, which
// fits the window into the work area where the client does not keep the
// size it was asked for. The xcb headers stay in its one source file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kestrune::common {

struct WindowSize {
  int width = 0;
  int height = 0;
};

// One connection to the display of DISPLAY, closed when the object goes.
class ClientWindows {
 public:
  ClientWindows();
  ~ClientWindows();
  ClientWindows(const ClientWindows&) = delete;
  ClientWindows& operator=(const ClientWindows&) = delete;

  bool connected() const;

  // The windows that process `pid` shows on the screen: the window
  // manager's clients whose _NET_WM_PID is `pid` (without a window manager,
  // the root window's children), those that are mapped. Each window's
  // owner is asked once.
  std::vector<std::uint32_t> windowsOf(int pid);

  // The size of `window`'s client area; nothing when it is gone.
  std::optional<WindowSize> sizeOf(std::uint32_t window);

  // Gives `window` a client area of `size`, its frame's top left corner at
  // `x`, `y` when given, lifting a fixed size (a minimum equal to the
  // maximum) from its size hints so that the window manager lets it change.
  void place(std::uint32_t window, const WindowSize& size, std::optional<int> x,
             std::optional<int> y);

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace kestrune::common
