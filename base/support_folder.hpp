// The launcher's own folder under the user's home, and the user's folders
// that the client is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune::base {

// True for a path the client can be given: absolute, and on one line (no
// character of the newline set), since the hand-over puts one argument on
// each line.
bool isUsablePath(std::string_view path);

// The first usable one of HOME and the account's home in the password
// database; nothing when neither is usable.
std::optional<std::string> homeFolder();

// Without a home folder, nothing; else the desktop's downloads folder when it
// is usable, else "Downloads" in the home folder.
std::optional<std::string> downloadsFolder();

// "Library/Application Support/Kestrune" under `home`.
std::string supportFolderUnder(const std::string& home);

// The support folder, created with any missing parents (a failure is
// ignored); nothing when there is no home folder.
std::optional<std::string> supportFolder();

}  // namespace kestrune::base
