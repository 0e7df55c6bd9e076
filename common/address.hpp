// Where an RDP computer is reached: an address as "HOST", "HOST:PORT",
// "[V6]", "[V6]:PORT" or a bare IPv6 address, and the ports an address gets
// when it names none. The one reader of that form: the connection file's
// (which then checks the host's characters) and the adapter's (which reads
// the addresses its list names).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrune::common {

// The RDP port of a computer, and the HTTPS port of a gateway.
inline constexpr std::uint16_t kRdpPort = 3389;
inline constexpr std::uint16_t kGatewayPort = 443;

// An address cut into its parts; the host points into the text read.
struct HostAndPort {
  std::string_view host;              // without brackets; never empty
  std::optional<std::uint16_t> port;  // nothing when none is written
  bool bracketed = false;             // the host was written "[...]"
};

// The parts of `text`: with brackets, the host is what they hold and a port
// may follow after one colon; without, one colon parts host and port, and a
// text with more colons is all host (a bare IPv6 address). Nothing for a
// bracket left open, anything after "]" but ":PORT", an empty host, or a
// port that is not 1 to 65535 written in one to five digits.
std::optional<HostAndPort> splitAddress(std::string_view text);

// A port written in one to five decimal digits, 1 to 65535; nothing for any
// other text.
std::optional<std::uint16_t> portFrom(std::string_view digits);

}  // namespace kestrune::common
