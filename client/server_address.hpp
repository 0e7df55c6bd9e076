// Where the client is told to connect: the RDP server or the gateway that
// leads to it, from its arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::client {

struct ServerAddress {
  std::string host;  // a name or an address, without brackets
  std::uint16_t port = 0;
  bool operator==(const ServerAddress&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ServerAddress& address) {
  return out << address.host << " port " << address.port;
}

// "HOST", "HOST:PORT", "[V6]", "[V6]:PORT" or a bare IPv6 address
// (common::splitAddress), with `port` where none is given; nothing for an
// empty host or a port that is not 1 to 65535.
std::optional<ServerAddress> addressFrom(std::string_view text, std::uint16_t port);

// The addresses the arguments name: "/v:" with "/port:", "/g:" and
// "/gateway:g:". The launcher hands over no connection file, so no other
// argument names one.
std::vector<ServerAddress> serverAddresses(const std::vector<std::string>& args);

}  // namespace kestrune::client
