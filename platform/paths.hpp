// Where things are: the user's folders and the programs beside the
// launcher's executable (the bundle itself: common/bundle.hpp).
#pragma once

#include <optional>
#include <string>

#include "common/bundle.hpp"

namespace kestrune::platform {

// HOME as the environment gives it; nothing when unset or empty.
std::optional<std::string> homeVariable();

// This user's home folder in the password database; nothing without one.
std::optional<std::string> accountHome();

// The desktop's downloads folder as its list of user folders names it;
// nothing when the list names none or is no plain file.
std::optional<std::string> desktopDownloadsFolder();

// `folder` and `name` joined by one slash.
std::string joinPath(const std::string& folder, const std::string& name);

// The program `name` in the running executable's folder.
std::optional<std::string> besideExecutable(const std::string& name);

}  // namespace kestrune::platform
