#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/paths.hpp"

namespace kestrune::platform {

std::optional<std::string> homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  if (entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir != '\0') {
    return entry->pw_dir;
  }
  return std::nullopt;
}

std::optional<std::string> downloadsFolder() {
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir != nullptr) {
    return dir;
  }
  const auto home = homeFolder();
  if (!home) return std::nullopt;
  return joinPath(*home, "Downloads");
}

std::optional<std::string> executablePath() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string parentFolder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::optional<std::string> besideExecutable(const std::string& name) {
  const auto executable = executablePath();
  if (!executable) return std::nullopt;
  return joinPath(parentFolder(*executable), name);
}

std::optional<std::string> bundleRoot() {
  const auto executable = executablePath();
  if (!executable) return std::nullopt;
  return parentFolder(parentFolder(*executable));
}

}  // namespace kestrune::platform
