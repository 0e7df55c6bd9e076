/*
 * Locates the bundle by reading the kernel's link to the running executable and cutting two
 * components off: "/opt/k/bin/app" gives "/opt/k".
 */
#include <unistd.h>

#include <vector>

#include "common/bundle.hpp"

namespace kestrune::common {

std::optional<std::string> executablePath() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path without an error, so a result that fills the buffer counts as cut.
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string parentFolder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::optional<std::string> bundleRoot() {
  const auto executable = executablePath();
  if (!executable) return std::nullopt;
  return parentFolder(parentFolder(*executable));
}

}  // namespace kestrune::common
