// The launcher's own folder under the user's home.
#pragma once

#include <optional>
#include <string>

namespace kestrune::base {

// "Library/Application Support/Kestrune" under `home`.
std::string supportFolderUnder(const std::string& home);

// The support folder, created with any missing parents (a failure is
// ignored); nothing when there is no home folder.
std::optional<std::string> supportFolder();

}  // namespace kestrune::base
