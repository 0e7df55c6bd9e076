/*
 * Each function sends one request and blocks for its reply, so a call costs a round trip; a failed
 * request yields a null reply, which becomes no atom or no items.
 */
#include "common/x11_properties.hpp"

#include <algorithm>

namespace kestrune::common {

xcb_atom_t atomNamed(xcb_connection_t* connection, const std::string& name) {
  const auto reply = own(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, name.size(), name.c_str()), nullptr));
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<std::uint32_t> items(xcb_connection_t* connection, xcb_window_t window,
                                 xcb_atom_t property, xcb_atom_t type, std::uint32_t most) {
  const auto reply = own(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, type, 0, most), nullptr));
  // For a missing property the server replies with format 0, and for a mismatched type with the
  // real type and no data.
  if (!reply || reply->format != 32 || reply->type != type) return {};
  const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes: 12 bytes make 3 items.
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  return std::vector<std::uint32_t>(data, data + std::max(count, 0));
}

}  // namespace kestrune::common
