#include <array>

#include "platform/screen.hpp"

namespace kestrune::platform {
namespace {

bool never() {
  return false;
}

ScreenAnswer nothing() {
  return {};
}

constexpr std::array<const ScreenBackend*, 2> kServers{&waylandScreens, &x11Screens};

}  // namespace

const ScreenBackend nullScreens{"none", never, nothing};

std::optional<Frame> mainScreenFrame() {
  for (const ScreenBackend* server : kServers) {
    const ScreenAnswer answer = server->ask();
    if (answer.reached) return answer.main;
  }
  return nullScreens.ask().main;
}

bool displayReachable() {
  for (const ScreenBackend* server : kServers) {
    if (server->reachable()) return true;
  }
  return nullScreens.reachable();
}

}  // namespace kestrune::platform
