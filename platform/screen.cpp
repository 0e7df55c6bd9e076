/*
 * Asks the display servers in turn and lets the first one reached decide: if it has no main screen
 * the result is empty, and later servers are not tried.
 */
#include <array>

#include "platform/screen.hpp"

namespace kestrune::platform {
namespace {

constexpr std::array<const ScreenBackend*, 2> kServers{&waylandScreens, &x11Screens};

}  // namespace

std::optional<MainScreen> mainScreen() {
  for (const ScreenBackend* server : kServers) {
    const ScreenAnswer answer = server->ask();
    if (!answer.reached) continue;
    if (!answer.main) return std::nullopt;
    return MainScreen{*answer.main, answer.workArea, answer.decoration};
  }
  return std::nullopt;
}

}  // namespace kestrune::platform
