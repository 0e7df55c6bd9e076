// The route check and its network warning.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/dialog.hpp"

namespace kestrune::connect {

// Interface names that begin with one of these count as tunnels.
inline constexpr std::array<std::string_view, 7> tunnelPrefixes{"utun", "tun", "tap", "ipsec",
                                                                "ppp",  "gif", "wg"};

// True when the interface name begins with one of `tunnelPrefixes`.
bool isTunnelInterface(std::string_view name);

// True when the kernel routes traffic to `host` through a tunnel interface;
// false when it does not or the route cannot be learnt.
bool routeUsesTunnel(const std::string& host);

// The warning, with "仍然连接" first and default and "先不连" second.
common::Dialog networkWarning();

// Returns when no tunnel carries the route or the user connects anyway; ends
// the process with status 0 when the user declines.
void warnIfTunnel(const std::string& host);

}  // namespace kestrune::connect
