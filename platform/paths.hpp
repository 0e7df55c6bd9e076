// Where things are: the user's folders and the launcher's own bundle.
#pragma once

#include <optional>
#include <string>

namespace kestrune::platform {

// HOME, else the password database's entry for this user; nothing when
// neither names a folder.
std::optional<std::string> homeFolder();

// The desktop's downloads folder, else "Downloads" in the home folder.
std::optional<std::string> downloadsFolder();

// Full path of the running executable.
std::optional<std::string> executablePath();

// `path` without its last component ("/a/b/c" gives "/a/b").
std::string parentFolder(const std::string& path);

// `folder` and `name` joined by one slash.
std::string joinPath(const std::string& folder, const std::string& name);

// The program `name` in the running executable's folder.
std::optional<std::string> besideExecutable(const std::string& name);

// The bundle root: the folder above the executable's folder.
std::optional<std::string> bundleRoot();

}  // namespace kestrune::platform
