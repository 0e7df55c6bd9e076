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

platform::Dialog networkWarning() {
  return {base::kAlertTitle,
          std::string("检测到这台电脑开着代理、VPN 或加速器，连接会绕路，画面更卡。\n\n") +
              base::kNetworkAdvice,
          {"仍然连接", "先不连"}};
}

void warnIfTunnel(const std::string& host) {
  if (!routeUsesTunnel(host)) return;
  if (platform::runDialog(networkWarning()) != 0) std::exit(0);
}

}  // namespace kestrune::connect
