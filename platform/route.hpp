// The kernel's routing decision for a host.
#pragma once

#include <optional>
#include <string>

namespace kestrune::platform {

// Name of the interface through which traffic to `host` would leave: the host
// is resolved (first address) and the kernel is asked for its route, as
// `ip route get` does. Nothing when any step fails.
std::optional<std::string> outgoingInterface(const std::string& host);

}  // namespace kestrune::platform
