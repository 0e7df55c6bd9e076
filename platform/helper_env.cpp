#include "platform/helper_env.hpp"

#include <algorithm>
#include <array>
#include <string_view>

extern char** environ;

namespace kestrune::platform {
namespace {

// What reaches the display and draws a window as the user set it up: the
// display servers, the locale, the data and settings folders, the toolkit's
// and GIO's own settings, fonts, cursors and input methods.
constexpr std::array<std::string_view, 19> kDesktopNames{
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "XAUTHORITY",
    "HOME",
    "USER",
    "LOGNAME",
    "LANG",
    "LANGUAGE",
    "TZ",
    "DBUS_SESSION_BUS_ADDRESS",
    "AT_SPI_BUS_ADDRESS",
    "NO_AT_BRIDGE",
    "GSETTINGS_BACKEND",
    "XMODIFIERS",
    "XCURSOR_THEME",
    "XCURSOR_SIZE",
    "FONTCONFIG_FILE",
    "FONTCONFIG_PATH",
    "DESKTOP_STARTUP_ID",
};
constexpr std::array<std::string_view, 5> kDesktopPrefixes{"LC_", "XDG_", "GTK_", "GDK_", "GIO_"};

// What a browser launch needs besides: the search path for the handler and
// the browser, the user's choice of browser, and the names desktops use to
// find their own handler.
constexpr std::array<std::string_view, 7> kBrowserNames{
    "PATH",
    "BROWSER",
    "SHELL",
    "DESKTOP_SESSION",
    "KDE_FULL_SESSION",
    "KDE_SESSION_VERSION",
    "GNOME_DESKTOP_SESSION_ID",
};

#ifdef KESTRUNE_SANITIZED
// The sanitizers' own settings, which exist only in a sanitizer build.
constexpr std::array<std::string_view, 3> kSanitizerNames{"ASAN_OPTIONS", "UBSAN_OPTIONS",
                                                          "LSAN_OPTIONS"};
#else
constexpr std::array<std::string_view, 0> kSanitizerNames{};
#endif

template <std::size_t N>
bool among(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool allowed(Helper helper, std::string_view name) {
  if (among(name, kSanitizerNames)) return true;
  if (helper == Helper::Fetch) return false;
  if (among(name, kDesktopNames)) return true;
  if (std::any_of(kDesktopPrefixes.begin(), kDesktopPrefixes.end(),
                  [name](std::string_view prefix) { return name.starts_with(prefix); })) {
    return true;
  }
  return helper == Helper::Open && among(name, kBrowserNames);
}

}  // namespace

std::vector<std::string> helperEnvironment(Helper helper,
                                           const std::vector<std::string>& environment) {
  std::vector<std::string> kept;
  for (const auto& entry : environment) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    if (allowed(helper, std::string_view(entry).substr(0, equals))) kept.push_back(entry);
  }
  return kept;
}

std::vector<std::string> helperEnvironment(Helper helper) {
  std::vector<std::string> own;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    own.emplace_back(*entry);
  return helperEnvironment(helper, own);
}

}  // namespace kestrune::platform
