/*
 * Asks GIO to start the default handler and turns its error into a string.
 */
#include <gio/gio.h>

#include "helpers/browser_gio.hpp"

namespace kestrune::helpers {

std::optional<std::string> openWithDefaultHandler(const std::string& address) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) return std::nullopt;
  std::string why = error != nullptr ? error->message : "no handler started";
  // Clearing frees the message, so `why` copies it first.
  g_clear_error(&error);
  return why;
}

}  // namespace kestrune::helpers
