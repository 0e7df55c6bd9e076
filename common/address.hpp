// Where an RDP computer is reached: the ports an address gets when it names
// none.
#pragma once

#include <cstdint>

namespace kestrune::common {

// The RDP port of a computer, and the HTTPS port of a gateway.
inline constexpr std::uint16_t kRdpPort = 3389;
inline constexpr std::uint16_t kGatewayPort = 443;

}  // namespace kestrune::common
