/*
 * Passes the address to GIO, which picks the default application registered for its scheme.
 */
#include <gio/gio.h>

#include "platform/browser.hpp"

namespace kestrune::platform {

void openWithDefaultHandler(const std::string& address) {
  GError* error = nullptr;
  g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error);
  g_clear_error(&error);
}

}  // namespace kestrune::platform
