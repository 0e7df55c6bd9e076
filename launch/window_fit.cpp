/*
 * Shrinks the client's window when desktop and decoration exceed the screen's room. fitWindow
 * works out size and place, windowArgs turns them into switches, and withWindowArgs puts these
 * into the fixed list. No fit means no switches, leaving the list unchanged.
 */
#include "launch/window_fit.hpp"

#include <algorithm>
#include <cmath>

#include "launch/fixed_args.hpp"

namespace kestrune::launch {

std::optional<WindowFit> fitWindow(int height, const std::optional<platform::MainScreen>& screen) {
  if (!screen || height <= 0) return std::nullopt;
  const platform::ScreenFrame area = screen->workArea.value_or(screen->frame);
  const platform::Extents& frame = screen->decoration;
  const double roomWidth = std::floor(area.width - frame.left - frame.right);
  const double roomHeight = std::floor(area.height - frame.top - frame.bottom);
  // NaN fails every comparison: such a screen keeps the window as it is.
  if (!(roomWidth >= 1 && roomHeight >= 1)) return std::nullopt;
  if (kSessionWidth <= roomWidth && height <= roomHeight) return std::nullopt;
  WindowFit fit;
  // The side that runs out first gets all its room; the other follows the
  // remote desktop's ratio, rounded down so that it still fits.
  if (roomWidth * height <= roomHeight * kSessionWidth) {
    fit.width = int(roomWidth);
    fit.height = int(std::floor(roomWidth * height / kSessionWidth));
  } else {
    fit.height = int(roomHeight);
    fit.width = int(std::floor(roomHeight * kSessionWidth / height));
  }
  // Rounding down can leave nothing: room 1 wide at height 718 gives height 0.
  if (fit.width < 1 || fit.height < 1) return std::nullopt;
  // Without a work area only the size is set. The centring counts the decoration, so x and y are
  // the outer corner.
  if (screen->workArea) {
    const double outerWidth = fit.width + frame.left + frame.right;
    const double outerHeight = fit.height + frame.top + frame.bottom;
    fit.x = int(std::floor(area.x + (area.width - outerWidth) / 2));
    fit.y = int(std::floor(area.y + (area.height - outerHeight) / 2));
  }
  return fit;
}

std::vector<std::string> windowArgs(const std::optional<WindowFit>& fit) {
  if (!fit) return {};
  std::vector<std::string> args{"/smart-sizing:" + std::to_string(fit->width) + "x" +
                                std::to_string(fit->height)};
  if (fit->x && fit->y) {
    args.push_back("/window-position:" + std::to_string(*fit->x) + "x" + std::to_string(*fit->y));
  }
  return args;
}

std::vector<std::string> withWindowArgs(std::vector<std::string> args,
                                        const std::vector<std::string>& window) {
  // Without a drive argument this is the end, and the window arguments are appended.
  const auto drive = std::find_if(
      args.begin(), args.end(), [](const std::string& arg) { return arg.starts_with("/drive:"); });
  args.insert(drive, window.begin(), window.end());
  return args;
}

}  // namespace kestrune::launch
