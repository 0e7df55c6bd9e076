// Where the client is told to connect: the RDP server or the gateway that
// leads to it, from its arguments or its connection file.
#pragma once

#include <cstdint>
#include <functional>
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

// "HOST", "HOST:PORT", "[V6]", "[V6]:PORT" or a bare IPv6 address, with
// `port` where none is given; nothing for an empty host or a port that is
// not 1 to 65535.
std::optional<ServerAddress> addressFrom(std::string_view text, std::uint16_t port);

// The server and gateway that a connection file names ("full address:s:",
// "server port:i:", "gatewayhostname:s:"); UTF-16 files as Windows writes
// them too.
std::vector<ServerAddress> fileAddresses(std::string_view file);

// The addresses the arguments name: "/v:" with "/port:", "/g:" and
// "/gateway:g:"; for a connection-file path ("/home/u/last.rdp", not an
// option such as "/v:…")
// what `readFile` answers for it goes through fileAddresses.
std::vector<ServerAddress> serverAddresses(
    const std::vector<std::string>& args,
    const std::function<std::optional<std::string>(const std::string&)>& readFile);

}  // namespace kestrune::client
