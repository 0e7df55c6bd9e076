/*
 * Works out the home folder and the folders derived from it. Both supportFolder and
 * downloadsFolder start from homeFolder and give nothing when it does.
 */
#include "base/support_folder.hpp"

#include "base/text_measure.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace kestrune::base {

bool isUsablePath(std::string_view path) {
  // The empty test must come first, because front() on an empty view is undefined.
  return !path.empty() && path.front() == '/' && !containsNewline(path);
}

std::optional<std::string> homeFolder() {
  // The order sets the preference: a relative HOME such as "me/home" is passed over for the
  // account's home.
  for (auto home : {platform::homeVariable(), platform::accountHome()}) {
    if (home && isUsablePath(*home)) return home;
  }
  return std::nullopt;
}

std::optional<std::string> downloadsFolder() {
  const auto home = homeFolder();
  if (!home) return std::nullopt;
  if (auto desktop = platform::desktopDownloadsFolder(); desktop && isUsablePath(*desktop)) {
    return desktop;
  }
  return platform::joinPath(*home, "Downloads");
}

std::string supportFolderUnder(const std::string& home) {
  return platform::joinPath(home, "Library/Application Support/Kestrune");
}

std::optional<std::string> supportFolder() {
  const auto home = homeFolder();
  if (!home) return std::nullopt;
  std::string folder = supportFolderUnder(*home);
  // The result is not looked at, so the returned path may name a folder that does not exist.
  platform::makeFolders(folder);
  return folder;
}

}  // namespace kestrune::base
