/*
 * Warns before connecting when the route to the host leaves through a tunnel, judged by the
 * interface's name. An unknown route counts as no tunnel, so the session goes on without a
 * question.
 */
#include "connect/tunnel_warning.hpp"

#include <algorithm>
#include <cstdlib>

#include "base/texts.hpp"
#include "platform/route.hpp"

namespace kestrune::connect {

bool isTunnelInterface(std::string_view name) {
  return std::any_of(tunnelPrefixes.begin(), tunnelPrefixes.end(),
                     [name](std::string_view prefix) { return name.starts_with(prefix); });
}

bool routeUsesTunnel(const std::string& host) {
  const auto interface = platform::outgoingInterface(host);
  return interface && isTunnelInterface(*interface);
}

common::Dialog networkWarning() {
  return {base::kAlertTitle,
          std::string(base::kTunnelWarning) + base::kNetworkAdvice,
          {base::kConnectAnywayButton, base::kNotNowButton}};
}

void warnIfTunnel(const std::string& host) {
  if (!routeUsesTunnel(host)) return;
  // Button 0 is "connect anyway"; any other result of the dialog ends the process.
  if (platform::runDialog(networkWarning()) != 0) std::exit(0);
}

}  // namespace kestrune::connect
