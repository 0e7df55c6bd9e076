// The X11 backend of the screen seam: the monitor that RandR marks primary,
// else the first, as the toolkit counts them; the work area that the window
// manager leaves on it, and the frame it draws around a normal window.
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/x11_properties.hpp"
#include "platform/screen.hpp"

namespace kestrune::platform {
namespace {

struct ConnectionDeleter {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;

Connection connect(int* screenNumber) {
  Connection connection(xcb_connect(nullptr, screenNumber));
  if (xcb_connection_has_error(connection.get()) != 0) return nullptr;
  return connection;
}

xcb_screen_t* screenAt(xcb_connection_t* connection, int number) {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; screens.rem > 0; xcb_screen_next(&screens), ++i) {
    if (i == number) return screens.data;
  }
  return nullptr;
}

ScreenFrame frameOf(std::int16_t x, std::int16_t y, std::uint16_t width, std::uint16_t height) {
  return ScreenFrame{double(x), double(y), double(width), double(height)};
}

// RandR 1.5: the active monitors, the primary one else the first.
std::optional<ScreenFrame> fromMonitors(xcb_connection_t* connection, xcb_window_t root) {
  const auto reply = common::own(xcb_randr_get_monitors_reply(
      connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
  if (!reply) return std::nullopt;
  std::optional<ScreenFrame> first;
  for (auto monitors = xcb_randr_get_monitors_monitors_iterator(reply.get()); monitors.rem > 0;
       xcb_randr_monitor_info_next(&monitors)) {
    const xcb_randr_monitor_info_t& monitor = *monitors.data;
    const ScreenFrame frame = frameOf(monitor.x, monitor.y, monitor.width, monitor.height);
    if (monitor.primary) return frame;
    if (!first) first = frame;
  }
  return first;
}

std::optional<ScreenFrame> crtcFrame(xcb_connection_t* connection, xcb_randr_output_t output,
                                     xcb_timestamp_t time) {
  const auto info = common::own(xcb_randr_get_output_info_reply(
      connection, xcb_randr_get_output_info(connection, output, time), nullptr));
  if (!info || info->connection != XCB_RANDR_CONNECTION_CONNECTED || info->crtc == XCB_NONE) {
    return std::nullopt;
  }
  const auto crtc = common::own(xcb_randr_get_crtc_info_reply(
      connection, xcb_randr_get_crtc_info(connection, info->crtc, time), nullptr));
  if (!crtc) return std::nullopt;
  return frameOf(crtc->x, crtc->y, crtc->width, crtc->height);
}

// RandR 1.3: the primary output's CRTC, else the first connected output's.
std::optional<ScreenFrame> fromOutputs(xcb_connection_t* connection, xcb_window_t root) {
  const auto primary = common::own(xcb_randr_get_output_primary_reply(
      connection, xcb_randr_get_output_primary(connection, root), nullptr));
  const auto resources = common::own(xcb_randr_get_screen_resources_current_reply(
      connection, xcb_randr_get_screen_resources_current(connection, root), nullptr));
  if (!resources) return std::nullopt;
  const xcb_timestamp_t time = resources->config_timestamp;
  if (primary && primary->output != XCB_NONE) {
    if (auto frame = crtcFrame(connection, primary->output, time)) return frame;
  }
  const xcb_randr_output_t* outputs =
      xcb_randr_get_screen_resources_current_outputs(resources.get());
  const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
  for (int i = 0; i < count; ++i) {
    if (auto frame = crtcFrame(connection, outputs[i], time)) return frame;
  }
  return std::nullopt;
}

std::optional<ScreenFrame> mainMonitor(xcb_connection_t* connection, const xcb_screen_t& screen) {
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
  if (randr != nullptr && randr->present) {
    const auto version = common::own(xcb_randr_query_version_reply(
        connection, xcb_randr_query_version(connection, 1, 5), nullptr));
    const auto atLeast = [&version](unsigned minor) {
      return version && (version->major_version > 1 || version->minor_version >= minor);
    };
    std::optional<ScreenFrame> frame;
    if (atLeast(5)) frame = fromMonitors(connection, screen.root);
    if (!frame && atLeast(3)) frame = fromOutputs(connection, screen.root);
    if (frame) return frame;
  }
  return frameOf(0, 0, screen.width_in_pixels, screen.height_in_pixels);
}

// Enough for the work areas of 32 desktops or of 64 monitors, and for the
// hints a window manager supports.
constexpr std::uint32_t kMostItems = 256;

std::vector<std::uint32_t> items(xcb_connection_t* connection, xcb_window_t window,
                                 xcb_atom_t property, xcb_atom_t type) {
  return common::items(connection, window, property, type, kMostItems);
}

std::optional<ScreenFrame> intersection(const ScreenFrame& a, const ScreenFrame& b) {
  const double left = std::max(a.x, b.x);
  const double top = std::max(a.y, b.y);
  const double right = std::min(a.x + a.width, b.x + b.width);
  const double bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return std::nullopt;
  return ScreenFrame{left, top, right - left, bottom - top};
}

// The rectangle of `rects` (x, y, width, height each) that covers most of
// `monitor`, cut to it.
std::optional<ScreenFrame> largestPart(const std::vector<std::uint32_t>& rects,
                                       const ScreenFrame& monitor) {
  std::optional<ScreenFrame> best;
  for (std::size_t i = 0; i + 4 <= rects.size(); i += 4) {
    // The items are CARDINALs; a position left of or above the screen's
    // origin is stored as a 32-bit two's complement.
    const ScreenFrame rect{double(std::int32_t(rects[i])), double(std::int32_t(rects[i + 1])),
                           double(rects[i + 2]), double(rects[i + 3])};
    const auto part = intersection(rect, monitor);
    if (part && (!best || part->width * part->height > best->width * best->height)) best = part;
  }
  return best;
}

// The work area of the current desktop on `monitor`: the window manager's
// own for each monitor where it publishes them (Mutter), else the one for
// the whole screen (every EWMH window manager), cut to the monitor.
std::optional<ScreenFrame> workArea(xcb_connection_t* connection, xcb_window_t root,
                                    const ScreenFrame& monitor) {
  const auto current = items(
      connection, root, common::atomNamed(connection, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
  const std::uint32_t desktop = current.empty() ? 0 : current.front();
  const auto perMonitor = items(
      connection, root, common::atomNamed(connection, "_GTK_WORKAREAS_D" + std::to_string(desktop)),
      XCB_ATOM_CARDINAL);
  if (auto area = largestPart(perMonitor, monitor)) return area;
  const auto whole =
      items(connection, root, common::atomNamed(connection, "_NET_WORKAREA"), XCB_ATOM_CARDINAL);
  if (whole.size() < 4 * (std::size_t(desktop) + 1)) return std::nullopt;
  return largestPart(
      std::vector<std::uint32_t>(whole.begin() + 4 * desktop, whole.begin() + 4 * desktop + 4),
      monitor);
}

// How long the window manager has to answer the request for a frame.
constexpr std::chrono::milliseconds kFrameAnswerTime{500};

// Waits until `window`'s `property` changes, at most kFrameAnswerTime.
bool propertyChanged(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
  const auto until = std::chrono::steady_clock::now() + kFrameAnswerTime;
  for (;;) {
    while (const auto event = common::own(xcb_poll_for_event(connection))) {
      if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
      const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
      if (change->window == window && change->atom == property) return true;
    }
    if (xcb_connection_has_error(connection) != 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd wait{xcb_get_file_descriptor(connection), POLLIN, 0};
    if (::poll(&wait, 1, int(left.count()) + 1) < 0 && errno != EINTR) return false;
  }
}

bool supports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t hint) {
  const auto supported =
      items(connection, root, common::atomNamed(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
  return hint != XCB_ATOM_NONE &&
         std::find(supported.begin(), supported.end(), hint) != supported.end();
}

// The frame the window manager would draw around a normal window: asked for
// a window that is never mapped (_NET_REQUEST_FRAME_EXTENTS); none when it
// does not take the request or does not answer in time.
Extents frameExtents(xcb_connection_t* connection, const xcb_screen_t& screen) {
  const xcb_atom_t request = common::atomNamed(connection, "_NET_REQUEST_FRAME_EXTENTS");
  if (!supports(connection, screen.root, request)) return {};
  const xcb_atom_t extents = common::atomNamed(connection, "_NET_FRAME_EXTENTS");
  const xcb_window_t window = xcb_generate_id(connection);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.root, 0, 0, 640, 480, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                    &events);
  const xcb_atom_t normal = common::atomNamed(connection, "_NET_WM_WINDOW_TYPE_NORMAL");
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                      common::atomNamed(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                      &normal);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = request;
  xcb_send_event(connection, 0, screen.root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
  Extents frame;
  if (propertyChanged(connection, window, extents)) {
    const auto sides = items(connection, window, extents, XCB_ATOM_CARDINAL);
    // No frame is wider than the screen: anything else is not believed.
    const auto fits = [&](std::uint32_t side) {
      return side <= std::min(screen.width_in_pixels, screen.height_in_pixels);
    };
    if (sides.size() == 4 && std::all_of(sides.begin(), sides.end(), fits)) {
      frame = Extents{double(sides[0]), double(sides[1]), double(sides[2]), double(sides[3])};
    }
  }
  xcb_destroy_window(connection, window);
  xcb_flush(connection);
  return frame;
}

// A stream socket connected to `address`, closed again.
bool answers(const sockaddr* address, socklen_t length) {
  const int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected = ::connect(fd, address, length) == 0;
  ::close(fd);
  return connected;
}

bool unixSocketAnswers(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                             path.size() + (abstract ? 0 : 1));
  return answers(reinterpret_cast<const sockaddr*>(&address), length);
}

bool tcpPortAnswers(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool connected = false;
  for (const addrinfo* at = found; at != nullptr && !connected; at = at->ai_next) {
    connected = answers(at->ai_addr, at->ai_addrlen);
  }
  ::freeaddrinfo(found);
  return connected;
}

// The server's socket takes a connection. No X connection is set up: an X
// server with no client resets when its last client leaves and refuses
// connections meanwhile, so a probe that became a client and left would
// make the alert program's own connection fail.
bool x11Reachable() {
  char* host = nullptr;
  int display = 0;
  int screen = 0;
  if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) return false;
  const std::string name = host != nullptr ? host : "";
  std::free(host);
  if (!name.empty() && name.front() == '/') return unixSocketAnswers(name, false);
  if (name.empty() || name == "unix") {
    // The socket file first: an abstract socket is not seen from another
    // network namespace.
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
    return unixSocketAnswers(path, false) || unixSocketAnswers(path, true);
  }
  return tcpPortAnswers(name, 6000 + display);
}

ScreenAnswer x11Ask() {
  int number = 0;
  const Connection connection = connect(&number);
  if (!connection) return {};
  const xcb_screen_t* screen = screenAt(connection.get(), number);
  ScreenAnswer answer;
  answer.reached = true;
  if (screen == nullptr) return answer;
  answer.main = mainMonitor(connection.get(), *screen);
  answer.workArea = workArea(connection.get(), screen->root, *answer.main);
  answer.decoration = frameExtents(connection.get(), *screen);
  return answer;
}

}  // namespace

const ScreenBackend x11Screens{x11Reachable, x11Ask};

}  // namespace kestrune::platform
