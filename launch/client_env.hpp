// The environment and the settings file that the RDP client inherits.
#pragma once

#include <optional>
#include <string>

namespace kestrune::launch {

// The proxy variables removed from the client's environment, in order.
inline constexpr const char* kProxyVariables[] = {"http_proxy",  "https_proxy", "HTTP_PROXY",
                                                  "HTTPS_PROXY", "all_proxy",   "ALL_PROXY"};

// The client's settings file as the launcher needs it, from its current bytes
// (nothing when it could not be read): "UseLocalMouseScrollDirection" true
// unless it holds a number or boolean, "SDL_ConnectionDialog" false, every
// other member kept; pretty-printed with sorted keys.
std::string updatedSettings(const std::optional<std::string>& current);

// "%.0f" of the time: seconds since 1970, rounded, without a decimal point.
std::string startTimeText(double secondsSince1970);

// Where a session's details came from.
enum class Origin { Link, File };

// Removes the proxy variables, brings the settings file up to date, and sets
// XDG_CONFIG_HOME, OPENSSL_MODULES, KESTRUNE_EXIT_HOOK and KESTRUNE_START;
// KESTRUNE_SESSION is "file" for a file's session and unset for a link's.
// Failures are ignored: none of them stops the start.
void prepareClientEnv(Origin origin = Origin::Link);

}  // namespace kestrune::launch
