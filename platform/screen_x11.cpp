// The X11 backend of the screen seam: the monitor that RandR marks primary,
// else the first, as the toolkit counts them.
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/screen.hpp"

namespace kestrune::platform {
namespace {

struct ConnectionDeleter {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;

// A reply of the server, freed with the C library's free.
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;
template <typename Reply>
Owned<Reply> own(Reply* reply) {
  return Owned<Reply>(reply, &std::free);
}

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
  const auto reply = own(xcb_randr_get_monitors_reply(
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
  const auto info = own(xcb_randr_get_output_info_reply(
      connection, xcb_randr_get_output_info(connection, output, time), nullptr));
  if (!info || info->connection != XCB_RANDR_CONNECTION_CONNECTED || info->crtc == XCB_NONE) {
    return std::nullopt;
  }
  const auto crtc = own(xcb_randr_get_crtc_info_reply(
      connection, xcb_randr_get_crtc_info(connection, info->crtc, time), nullptr));
  if (!crtc) return std::nullopt;
  return frameOf(crtc->x, crtc->y, crtc->width, crtc->height);
}

// RandR 1.3: the primary output's CRTC, else the first connected output's.
std::optional<ScreenFrame> fromOutputs(xcb_connection_t* connection, xcb_window_t root) {
  const auto primary = own(xcb_randr_get_output_primary_reply(
      connection, xcb_randr_get_output_primary(connection, root), nullptr));
  const auto resources = own(xcb_randr_get_screen_resources_current_reply(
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
    const auto version = own(xcb_randr_query_version_reply(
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
  if (screen == nullptr) return {true, std::nullopt};
  return {true, mainMonitor(connection.get(), *screen)};
}

}  // namespace

const ScreenBackend x11Screens{x11Reachable, x11Ask};

}  // namespace kestrune::platform
