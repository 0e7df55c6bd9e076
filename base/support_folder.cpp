#include "base/support_folder.hpp"

#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace kestrune::base {

std::string supportFolderUnder(const std::string& home) {
  return platform::joinPath(home, "Library/Application Support/Kestrune");
}

std::optional<std::string> supportFolder() {
  const auto home = platform::homeFolder();
  if (!home) return std::nullopt;
  std::string folder = supportFolderUnder(*home);
  platform::makeFolders(folder);
  return folder;
}

}  // namespace kestrune::base
