// Where things are: the user's folders and the launcher's own bundle.
#pragma once

#include <optional>
#include <string>

namespace kestrune::platform {

// HOME as the environment gives it; nothing when unset or empty.
std::optional<std::string> homeVariable();

// This user's home folder in the password database; nothing without one.
std::optional<std::string> accountHome();

// The desktop's downloads folder as its list of user folders names it;
// nothing when the list names none or is no plain file.
std::optional<std::string> desktopDownloadsFolder();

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
