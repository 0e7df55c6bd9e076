/*
 * Reads the main monitor's frame from GDK through a backend picked anew at each call: the one that
 * asks the default display when GDK is ready, else one that reports nothing.
 */
#include <gdk/gdk.h>

#include "platform/gtk_init.hpp"
#include "platform/screen.hpp"

namespace kestrune::platform {
namespace {

std::optional<Frame> gdkMainFrame() {
  if (!gdkReady()) return std::nullopt;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // A display may name no primary monitor; its first one then stands in, and with no monitors at
  // all the result is empty.
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor == nullptr) return std::nullopt;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  return Frame{static_cast<double>(area.x), static_cast<double>(area.y),
               static_cast<double>(area.width), static_cast<double>(area.height)};
}

std::optional<Frame> noFrame() {
  return std::nullopt;
}

}  // namespace

const ScreenBackend gdkScreens{gdkMainFrame};
const ScreenBackend nullScreens{noFrame};

std::optional<Frame> mainScreenFrame() {
  const ScreenBackend& backend = gdkReady() ? gdkScreens : nullScreens;
  return backend.mainFrame();
}

}  // namespace kestrune::platform
