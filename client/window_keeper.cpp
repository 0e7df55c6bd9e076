#include "client/window_keeper.hpp"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>

namespace kestrune::client {
namespace {

// "AxB" with two decimal numbers from 1 to 65535 (B may be 0 or more for
// a position); nothing for anything else.
std::optional<std::pair<int, int>> pairOf(std::string_view value, int least) {
  const std::size_t x = value.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  int a = 0;
  int b = 0;
  const auto first = std::from_chars(value.data(), value.data() + x, a);
  const auto second = std::from_chars(value.data() + x + 1, value.data() + value.size(), b);
  if (first.ec != std::errc() || first.ptr != value.data() + x || second.ec != std::errc() ||
      second.ptr != value.data() + value.size()) {
    return std::nullopt;
  }
  if (a < least || b < least || a > 65535 || b > 65535) return std::nullopt;
  return std::pair{a, b};
}

// The value of the last `prefix` argument read by `pairOf`.
std::optional<std::pair<int, int>> last(const std::vector<std::string>& args,
                                        std::string_view prefix, int least) {
  std::optional<std::pair<int, int>> found;
  for (const auto& arg : args) {
    if (arg.starts_with(prefix)) found = pairOf(std::string_view(arg).substr(prefix.size()), least);
  }
  return found;
}

}  // namespace

std::optional<WindowRequest> windowRequest(const std::vector<std::string>& args, ClientKind kind) {
  if (kind == ClientKind::FreeRdp2X11) return std::nullopt;
  const auto window = last(args, "/smart-sizing:", 1);
  const auto remote = last(args, "/size:", 1);
  if (!window || !remote) return std::nullopt;
  WindowRequest request{{window->first, window->second}, {}, {}, {remote->first, remote->second}};
  if (const auto place = last(args, "/window-position:", 0)) {
    request.x = place->first;
    request.y = place->second;
  }
  return request;
}

bool needsPlacing(const WindowRequest& request, const common::WindowSize& seen, bool first) {
  const auto same = [](const common::WindowSize& a, const common::WindowSize& b) {
    return a.width == b.width && a.height == b.height;
  };
  if (first) return same(seen, request.remote) || same(seen, request.window);
  return same(seen, request.remote) && !same(seen, request.window);
}

std::vector<std::pair<std::string, std::string>> windowFitVariables(ClientKind kind) {
  if (kind != ClientKind::FreeRdp3Sdl) return {};
  return {{"SDL_FRAMEBUFFER_ACCELERATION", "0"}};
}

WindowKeeper::WindowKeeper(int clientPid, WindowRequest request)
    : pid_(clientPid), request_(request), eagerUntil_(Clock::now() + kEagerTime) {}

bool WindowKeeper::eager() const {
  return display_.connected() && Clock::now() < eagerUntil_;
}

void WindowKeeper::look() {
  if (!display_.connected()) return;
  const auto now = Clock::now();
  if (now >= eagerUntil_ && now - lastLook_ < kCalmInterval) return;
  lastLook_ = now;
  // Every window of the client: the SDL client replaces its first one with
  // one of the same size where the first one's client area was, which puts
  // the new one's frame lower by the frame's height.
  std::set<std::uint32_t> seenNow;
  for (const std::uint32_t window : display_.windowsOf(pid_)) {
    seenNow.insert(window);
    const auto seen = display_.sizeOf(window);
    if (seen && needsPlacing(request_, *seen, !known_.contains(window))) {
      display_.place(window, request_.window, request_.x, request_.y);
      eagerUntil_ = std::min(eagerUntil_, now + kSettleTime);
    }
  }
  known_ = std::move(seenNow);
}

}  // namespace kestrune::client
