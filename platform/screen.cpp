#include <array>

#include "platform/screen.hpp"

namespace kestrune::platform {
namespace {

constexpr std::array<const ScreenBackend*, 2> kServers{&waylandScreens, &x11Screens};

}  // namespace

std::optional<ScreenFrame> mainScreenFrame() {
  for (const ScreenBackend* server : kServers) {
    const ScreenAnswer answer = server->ask();
    if (answer.reached) return answer.main;
  }
  return std::nullopt;
}

}  // namespace kestrune::platform
