// The environment each helper program starts with: made for it from the
// launcher's, never the launcher's whole. Whatever started the launcher may
// have set variables that change how TLS is checked, write the TLS secrets
// to a file (SSLKEYLOGFILE), or load code into a process (LD_PRELOAD,
// OPENSSL_CONF, GTK_MODULES); a helper gets only what its work needs.
#pragma once

#include <string>
#include <vector>

namespace kestrune::platform {

enum class Helper {
  Alert,  // reaches the display; the user's locale, GTK and GIO settings
  Open,   // that, and what starting the user's browser needs (PATH, BROWSER,
          // the session bus, the desktop's name)
  Fetch,  // nothing: libcurl and the TLS library run on their built-in and
          // the system's settings alone
};

// The entries ("NAME=VALUE") of `environment` that `helper` gets, in their
// order.
std::vector<std::string> helperEnvironment(Helper helper,
                                           const std::vector<std::string>& environment);

// The same for this process's own environment.
std::vector<std::string> helperEnvironment(Helper helper);

}  // namespace kestrune::platform
