// Replies and window properties of an X server through xcb, for the two
// pieces that speak to it: the launcher's screen backend and the adapter's
// session window. Only code that links xcb includes this header.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace kestrune::common {

// A reply of the server, freed with the C library's free.
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;
template <typename Reply>
Owned<Reply> own(Reply* reply) {
  return Owned<Reply>(reply, &std::free);
}

// The atom named `name`, made when the server has none; XCB_ATOM_NONE when
// the server does not answer.
xcb_atom_t atomNamed(xcb_connection_t* connection, const std::string& name);

// The first `most` 32-bit items of `window`'s property of `type`; empty
// when it has none, or one of another type or format.
std::vector<std::uint32_t> items(xcb_connection_t* connection, xcb_window_t window,
                                 xcb_atom_t property, xcb_atom_t type, std::uint32_t most);

}  // namespace kestrune::common
