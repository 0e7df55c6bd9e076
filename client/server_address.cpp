/*
 * Collects the server and gateway addresses named in a client's argument list. serverAddresses
 * goes through the list twice, because a "/port:" may stand after the "/v:" it applies to. Text
 * that yields no address is skipped, so the result can be empty, and duplicates are kept.
 */
#include "client/server_address.hpp"

#include "common/address.hpp"
#include "common/split.hpp"

namespace kestrune::client {
namespace {

// The result is a view into `arg`, which must outlive it; a bare prefix gives an empty view, not
// nothing.
std::optional<std::string_view> after(std::string_view arg, std::string_view prefix) {
  if (!arg.starts_with(prefix)) return std::nullopt;
  return arg.substr(prefix.size());
}

// The gateway in FreeRDP 3's "g:" option: an IPv6 address goes unbracketed
// there, with its port after the last colon.
std::optional<ServerAddress> gatewayFrom(std::string_view text) {
  // Differing first and last colons mean at least two: "fe80::1:443" gives host "fe80::1" and port
  // 443, where addressFrom would read a bare address.
  if (!text.starts_with('[') && text.find(':') != text.rfind(':')) {
    const std::size_t colon = text.rfind(':');
    const auto port = common::portFrom(text.substr(colon + 1));
    if (!port || colon == 0) return std::nullopt;
    return ServerAddress{std::string(text.substr(0, colon)), *port};
  }
  return addressFrom(text, common::kGatewayPort);
}

}  // namespace

std::optional<ServerAddress> addressFrom(std::string_view text, std::uint16_t port) {
  const auto parts = common::splitAddress(text);
  if (!parts) return std::nullopt;
  return ServerAddress{std::string(parts->host), parts->port.value_or(port)};
}

std::vector<ServerAddress> serverAddresses(const std::vector<std::string>& args) {
  std::vector<ServerAddress> addresses;
  std::optional<std::uint16_t> port;
  for (const auto& arg : args) {
    // The last "/port:" decides; if portFrom rejects it, an earlier port is forgotten too and the
    // RDP default applies.
    if (auto value = after(arg, "/port:")) port = common::portFrom(*value);
  }
  for (const auto& arg : args) {
    if (auto value = after(arg, "/v:")) {
      // A port written with the host comes before "/port:".
      if (auto address = addressFrom(*value, port.value_or(common::kRdpPort))) {
        addresses.push_back(*address);
      }
    } else if (auto gateway = after(arg, "/g:")) {
      if (auto address = addressFrom(*gateway, common::kGatewayPort)) addresses.push_back(*address);
    } else if (auto options = after(arg, "/gateway:")) {
      // "g:HOST[:PORT]" is one of its comma-separated options.
      for (const std::string_view field : common::splitAll(*options, ',')) {
        if (auto host = after(field, "g:")) {
          if (auto address = gatewayFrom(*host)) {
            addresses.push_back(*address);
          }
        }
      }
    }
  }
  return addresses;
}

}  // namespace kestrune::client
