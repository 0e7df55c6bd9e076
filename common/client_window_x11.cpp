/*
 * Finds, measures and resizes another process's windows over one xcb connection. The constructor
 * opens it and looks up the root window and two atoms; without a connection or a root, connected()
 * is false and the other calls do nothing. windowsOf gives the ids that sizeOf and place take. A
 * window can go between these calls, as it belongs to another process. The owners learnt in one
 * windowsOf call are kept for the next, which saves a round trip for each known window.
 */
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/client_window.hpp"
#include "common/x11_properties.hpp"

namespace kestrune::common {
namespace {

// WM_SIZE_HINTS: flags, then x, y, width, height, minimum, maximum, ...,
// the window's gravity last; 18 32-bit items.
constexpr std::size_t kSizeHintItems = 18;
constexpr std::uint32_t kUserPosition = 1;
constexpr std::uint32_t kMinimumSize = 16;
constexpr std::uint32_t kMaximumSize = 32;
constexpr std::uint32_t kGravity = 512;
constexpr std::uint32_t kNorthWest = 1;

}  // namespace

struct ClientWindows::Connection {
  xcb_connection_t* x = nullptr;
  xcb_window_t root = XCB_NONE;
  xcb_atom_t clientList = XCB_ATOM_NONE;
  xcb_atom_t pid = XCB_ATOM_NONE;
  std::map<xcb_window_t, std::optional<std::uint32_t>> owners;  // _NET_WM_PID, as seen
  ~Connection() {
    if (x != nullptr) xcb_disconnect(x);
  }

  std::vector<std::uint32_t> items(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                   std::uint32_t most) {
    return common::items(x, window, property, type, most);
  }

  // Viewable is stricter than mapped: the window's ancestors must be mapped too. A window that has
  // gone gives no reply and counts as not viewable.
  bool viewable(xcb_window_t window) {
    const auto attributes =
        own(xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  // The window manager's clients, else the root's children.
  std::vector<xcb_window_t> candidates() {
    // An empty list is taken like a missing one, and the root's direct children stand in for it.
    auto managed = items(root, clientList, XCB_ATOM_WINDOW, 4096);
    if (!managed.empty()) return managed;
    const auto tree = own(xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(children,
                                     children + xcb_query_tree_children_length(tree.get()));
  }
};

ClientWindows::ClientWindows() : connection_(std::make_unique<Connection>()) {
  int number = 0;
  xcb_connection_t* x = xcb_connect(nullptr, &number);
  if (xcb_connection_has_error(x) != 0) {
    // xcb_connect returns an object even when it fails, and that object has to be released too.
    // connection_->x is still null here, so the destructor does not release it a second time.
    xcb_disconnect(x);
    return;
  }
  connection_->x = x;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
  // xcb_connect set `number` to the screen DISPLAY names: for ":0.1" it is 1, so the iterator
  // steps once. If there are too few screens, rem reaches 0 and root stays XCB_NONE.
  for (int i = 0; screens.rem > 0 && i < number; ++i) xcb_screen_next(&screens);
  if (screens.rem > 0) connection_->root = screens.data->root;
  connection_->clientList = atomNamed(x, "_NET_CLIENT_LIST");
  connection_->pid = atomNamed(x, "_NET_WM_PID");
}

ClientWindows::~ClientWindows() = default;

bool ClientWindows::connected() const {
  // The error is asked for at each call because a connection that opened well can break later, for
  // instance when the server ends.
  return connection_->x != nullptr && connection_->root != XCB_NONE &&
         xcb_connection_has_error(connection_->x) == 0;
}

std::vector<std::uint32_t> ClientWindows::windowsOf(int pid) {
  if (!connected()) return {};
  std::vector<std::uint32_t> found;
  std::map<xcb_window_t, std::optional<std::uint32_t>> owners;
  for (const xcb_window_t window : connection_->candidates()) {
    auto known = connection_->owners.find(window);
    std::optional<std::uint32_t> owner;
    if (known != connection_->owners.end()) {
      owner = known->second;
    } else {
      const auto items = connection_->items(window, connection_->pid, XCB_ATOM_CARDINAL, 1);
      if (items.size() == 1) owner = items.front();
    }
    // A window without a readable owner is remembered as well, so it is not asked again while it
    // stays among the candidates.
    owners[window] = owner;
    // A window is set once it is on the screen: the client may still move
    // or size it while it maps it.
    if (owner == std::uint32_t(pid) && connection_->viewable(window)) found.push_back(window);
  }
  // Windows that went are forgotten.
  connection_->owners = std::move(owners);
  return found;
}

std::optional<WindowSize> ClientWindows::sizeOf(std::uint32_t window) {
  if (!connected()) return std::nullopt;
  const auto geometry = own(
      xcb_get_geometry_reply(connection_->x, xcb_get_geometry(connection_->x, window), nullptr));
  if (!geometry) return std::nullopt;
  return WindowSize{geometry->width, geometry->height};
}

void ClientWindows::place(std::uint32_t window, const WindowSize& size, std::optional<int> x,
                          std::optional<int> y) {
  if (!connected() || size.width <= 0 || size.height <= 0) return;
  auto hints =
      connection_->items(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, kSizeHintItems);
  // A window without hints gives an empty list; the zeros added then mean that no hint is set, and
  // the write below has its 18 items to read.
  hints.resize(kSizeHintItems, 0);
  // Clearing the two flags is enough, as the sizes left in their items then no longer count. Flags
  // of 48 (16 + 32) become 0, then 512 with the gravity, and 513 when a position is given too.
  hints[0] &= ~(kMinimumSize | kMaximumSize);
  hints[0] |= kGravity;
  hints[17] = kNorthWest;
  // This tests that both are given, not their values: 0, 0 is a valid place, while one coordinate
  // alone moves nothing.
  const bool move = x && y;
  if (move) hints[0] |= kUserPosition;
  // The hints go out before the resize, since a window manager still holding the fixed size could
  // refuse it.
  xcb_change_property(connection_->x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                      XCB_ATOM_WM_SIZE_HINTS, 32, kSizeHintItems, hints.data());
  // With the north-west gravity, the position is that of the frame.
  std::vector<std::uint32_t> values;
  // xcb reads the values in the order of the mask's bits, x, y, width, height, so the position has
  // to come before the size.
  std::uint16_t mask = XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
  if (move) {
    mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
    values = {std::uint32_t(*x), std::uint32_t(*y)};
  }
  values.push_back(std::uint32_t(size.width));
  values.push_back(std::uint32_t(size.height));
  xcb_configure_window(connection_->x, window, mask, values.data());
  // No reply is awaited here, so without the flush the requests could stay in xcb's buffer.
  xcb_flush(connection_->x);
}

}  // namespace kestrune::common
