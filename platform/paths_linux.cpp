#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace kestrune::platform {
namespace {

// The desktop's list of user folders is a few lines of text.
constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;

// GLib reads the desktop's list of user folders whole, and would wait for
// ever on a FIFO; it is asked only when the list is missing or a plain file.
bool desktopListReadable() {
  const std::string list = joinPath(g_get_user_config_dir(), "user-dirs.dirs");
  return entryAt(list) == Entry::Missing || isPlainFile(list, kMaxUserDirsBytes);
}

}  // namespace

std::optional<std::string> homeVariable() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  return std::nullopt;
}

std::optional<std::string> accountHome() {
  const passwd* entry = getpwuid(getuid());
  if (entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir != '\0') {
    return entry->pw_dir;
  }
  return std::nullopt;
}

std::optional<std::string> desktopDownloadsFolder() {
  if (!desktopListReadable()) return std::nullopt;
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (dir == nullptr) return std::nullopt;
  return dir;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::optional<std::string> besideExecutable(const std::string& name) {
  const auto executable = common::executablePath();
  if (!executable) return std::nullopt;
  return joinPath(common::parentFolder(*executable), name);
}

}  // namespace kestrune::platform
