// The bundle the running program belongs to: found from its own executable,
// so that the bundle can be copied anywhere.
#pragma once

#include <optional>
#include <string>

namespace kestrune::common {

// Full path of the running executable.
std::optional<std::string> executablePath();

// `path` without its last component ("/a/b/c" gives "/a/b").
std::string parentFolder(const std::string& path);

// The bundle root: the folder above the executable's folder.
std::optional<std::string> bundleRoot();

}  // namespace kestrune::common
