/*
 * Builds the client's argument list. The screen's ratio gives the desktop height, fixedArgsFor
 * sets it among the constant switches, and fixedArgs passes the same height to fitWindow, so
 * desktop and window share one ratio. withSharing then edits a finished list.
 */
#include "launch/fixed_args.hpp"

#include <cmath>
#include <limits>

#include "base/support_folder.hpp"
#include "base/text_measure.hpp"
#include "launch/window_fit.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace kestrune::launch {

int displayHeight(const std::optional<platform::ScreenFrame>& screen) {
  const platform::ScreenFrame frame = screen.value_or(platform::ScreenFrame{});
  // Negated so that a NaN width falls back too, like zero or a negative one.
  if (!(frame.width > 0)) return kDefaultHeight;
  // Halving, truncating and doubling keeps the height even: a 1366 by 768 screen gives about
  // 719.6, half of it truncates to 359, and the result is 718.
  const double half = std::trunc(frame.height * kSessionWidth / frame.width * 0.5);
  // No screen is that tall; a frame that would overflow counts as unusable.
  if (!(std::abs(half) < std::numeric_limits<int>::max() / 2)) return kDefaultHeight;
  return static_cast<int>(half) * 2;
}

bool isShareablePath(const std::string& path) {
  // The comma parts the drive's name from its path in the argument.
  return path.find(',') == std::string::npos && base::isUsablePath(path);
}

std::vector<std::string> fixedArgsFor(int height,
                                      const std::optional<std::string>& transferFolder) {
  std::vector<std::string> args{
      "/size:" + std::to_string(kSessionWidth) + "x" + std::to_string(height),
      "/smart-sizing",
      "/network:lan",
      "/gfx:AVC420",
      "/sound",
      "/clipboard",
      "+multitransport",
      "/sec:nla",
      "+auto-reconnect",
      "/auto-reconnect-max-retries:" + std::to_string(kReconnectAttempts),
      "/log-level:WARN",
  };
  if (transferFolder)
    args.push_back(std::string("/drive:") + base::kDriveName + "," + *transferFolder);
  return args;
}

std::optional<std::string> transferFolder() {
  const auto downloads = base::downloadsFolder();
  if (!downloads) return std::nullopt;
  std::string path = platform::joinPath(*downloads, kTransferFolderName);
  // Something other than a folder under this name is left alone, and nothing is shared.
  switch (platform::entryAt(path)) {
    case platform::Entry::Folder:
      break;
    case platform::Entry::Other:
      return std::nullopt;
    case platform::Entry::Missing:
      if (!platform::makeFolders(path)) return std::nullopt;
      break;
  }
  if (!isShareablePath(path)) return std::nullopt;
  return path;
}

std::vector<std::string> fixedArgs() {
  const auto screen = platform::mainScreen();
  const int height = displayHeight(screen ? std::optional(screen->frame) : std::nullopt);
  return withWindowArgs(fixedArgsFor(height, transferFolder()),
                        windowArgs(fitWindow(height, screen)));
}

std::vector<std::string> withSharing(std::vector<std::string> args, const Sharing& sharing) {
  // Matches whole strings, so these spellings must stay equal to those in fixedArgsFor.
  std::erase_if(args, [&sharing](const std::string& arg) {
    return (!sharing.clipboard && arg == "/clipboard") || (!sharing.sound && arg == "/sound");
  });
  return args;
}

}  // namespace kestrune::launch
