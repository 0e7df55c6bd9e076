// The Wayland backend of the screen seam: the first output that the
// compositor announces, in logical pixels, as the toolkit reports it.
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/screen.hpp"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace kestrune::platform {
namespace {

// Disconnecting frees the connection, so the proxies made on it have to be destroyed earlier;
// firstOutput does that before it returns.
struct DisplayDeleter {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
using Connection = std::unique_ptr<wl_display, DisplayDeleter>;

// A compositor is looked for only where the toolkit looks: without a runtime
// folder the library would only log an error and fail.
Connection connect() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return nullptr;
  // With a null name the library takes the display from WAYLAND_DISPLAY, or wayland-0 when that is
  // unset.
  return Connection(wl_display_connect(nullptr));
}

// What the registry and the first output said.
struct Seen {
  // These three proxies are owned here and given back by release; each stays null until it is
  // obtained.
  wl_registry* registry = nullptr;
  wl_output* output = nullptr;
  zxdg_output_manager_v1* outputs = nullptr;
  // From wl_output: the current mode, the transform, the scale.
  std::int32_t x = 0, y = 0, modeWidth = 0, modeHeight = 0, transform = 0, scale = 1;
  // From xdg-output: the logical frame, when the compositor has the extension.
  bool logical = false;
  std::int32_t logicalX = 0, logicalY = 0, logicalWidth = 0, logicalHeight = 0;
};

// Runs once for each global. The null checks keep the first output and ignore later ones. The
// version is capped at 2, the one that brings wl_output its scale event, and never exceeds what
// the compositor offers, since that would be a protocol error: an offer of 1 binds 1, an offer of
// 4 binds 2.
void announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
  auto& seen = *static_cast<Seen*>(data);
  if (seen.output == nullptr && std::strcmp(interface, wl_output_interface.name) == 0) {
    seen.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface,
                                                           std::min<std::uint32_t>(version, 2)));
  } else if (seen.outputs == nullptr &&
             std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
    seen.outputs = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
        registry, name, &zxdg_output_manager_v1_interface, std::min<std::uint32_t>(version, 2)));
  }
}

// Empty but needed: libwayland aborts the process when an event meets a null listener entry. The
// other empty handlers below are there for the same reason.
void withdrawn(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{.global = announced, .global_remove = withdrawn};

void geometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
              std::int32_t, const char*, const char*, std::int32_t transform) {
  auto& seen = *static_cast<Seen*>(data);
  seen.x = x;
  seen.y = y;
  seen.transform = transform;
}

void mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
          std::int32_t) {
  auto& seen = *static_cast<Seen*>(data);
  // A compositor may list several modes; only the current one gives the size.
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  seen.modeWidth = width;
  seen.modeHeight = height;
}

void scale(void* data, wl_output*, std::int32_t factor) {
  // The factor becomes a divisor in frameOf, so zero and negative values are replaced by 1.
  static_cast<Seen*>(data)->scale = factor > 0 ? factor : 1;
}

void outputDone(void*, wl_output*) {}
void outputName(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener{.geometry = geometry,
                                         .mode = mode,
                                         .done = outputDone,
                                         .scale = scale,
                                         .name = outputName,
                                         .description = outputName};

void logicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
  auto& seen = *static_cast<Seen*>(data);
  seen.logicalX = x;
  seen.logicalY = y;
}

void logicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
  auto& seen = *static_cast<Seen*>(data);
  // Only a positive size makes the logical frame count; otherwise frameOf falls back to the mode.
  // The position alone does not set the flag.
  seen.logical = width > 0 && height > 0;
  seen.logicalWidth = width;
  seen.logicalHeight = height;
}

void logicalDone(void*, zxdg_output_v1*) {}
void logicalName(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kLogicalListener{.logical_position = logicalPosition,
                                               .logical_size = logicalSize,
                                               .done = logicalDone,
                                               .name = logicalName,
                                               .description = logicalName};

// True for the transforms by a quarter turn either way, flipped or not, which exchange width and
// height.
bool turned(std::int32_t transform) {
  return transform == WL_OUTPUT_TRANSFORM_90 || transform == WL_OUTPUT_TRANSFORM_270 ||
         transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 ||
         transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
}

// The logical frame already has turn and scale applied and is taken as it is. Otherwise the mode
// is converted: 3840 by 2160 turned by 90 degrees at scale 2 becomes 1080 wide and 1920 high.
// Without a current mode there is no frame.
std::optional<ScreenFrame> frameOf(const Seen& seen) {
  if (seen.logical) {
    return ScreenFrame{double(seen.logicalX), double(seen.logicalY), double(seen.logicalWidth),
                       double(seen.logicalHeight)};
  }
  if (seen.modeWidth <= 0 || seen.modeHeight <= 0) return std::nullopt;
  const bool swap = turned(seen.transform);
  const double width = swap ? seen.modeHeight : seen.modeWidth;
  const double height = swap ? seen.modeWidth : seen.modeHeight;
  return ScreenFrame{double(seen.x), double(seen.y), width / seen.scale, height / seen.scale};
}

// Needs the connection still open, and must run on every way out of firstOutput once the registry
// exists.
void release(Seen& seen) {
  if (seen.outputs != nullptr) zxdg_output_manager_v1_destroy(seen.outputs);
  if (seen.output != nullptr) wl_output_destroy(seen.output);
  if (seen.registry != nullptr) wl_registry_destroy(seen.registry);
}

// Two round trips: the first brings the globals, the second the events of
// the output and of its logical description.
std::optional<ScreenFrame> firstOutput(wl_display* display) {
  // The listeners keep this object's address, so it has to outlive every dispatch on the proxies;
  // both round trips happen inside this function.
  Seen seen;
  seen.registry = wl_display_get_registry(display);
  wl_registry_add_listener(seen.registry, &kRegistryListener, &seen);
  std::optional<ScreenFrame> frame;
  if (wl_display_roundtrip(display) >= 0 && seen.output != nullptr) {
    // The listeners are attached before the second round trip, because events for a proxy without
    // a listener are dropped.
    wl_output_add_listener(seen.output, &kOutputListener, &seen);
    zxdg_output_v1* logical = nullptr;
    if (seen.outputs != nullptr) {
      logical = zxdg_output_manager_v1_get_xdg_output(seen.outputs, seen.output);
      zxdg_output_v1_add_listener(logical, &kLogicalListener, &seen);
    }
    // A failed round trip leaves the frame empty but still goes through the clean-up below.
    if (wl_display_roundtrip(display) >= 0) frame = frameOf(seen);
    if (logical != nullptr) zxdg_output_v1_destroy(logical);
  }
  release(seen);
  return frame;
}

// The temporary connection is closed again at the end of the expression.
bool waylandReachable() {
  return connect() != nullptr;
}

// A compositor that answers without a usable output still counts as reached, so mainScreen stops
// here and does not go on to X11. The work area stays empty and the whole allowance, 48 plus 40,
// is put on the top side; the other sides stay 0.
ScreenAnswer waylandAsk() {
  const Connection display = connect();
  if (!display) return {};
  ScreenAnswer answer;
  answer.reached = true;
  answer.main = firstOutput(display.get());
  answer.decoration.top = kWaylandPanelAllowance + kWaylandTitleBarAllowance;
  return answer;
}

}  // namespace

// The header's extern declaration gives this const object external linkage; without it the name
// would be local to this source and screen.cpp could not link to it.
const ScreenBackend waylandScreens{waylandReachable, waylandAsk};

}  // namespace kestrune::platform
