// The sign-in dialog for a session from a connection file, asked of the user
// through the alert program.
#pragma once

#include "common/login_types.hpp"

namespace kestrune::platform {

// Shows the dialog in the alert program, which answers on its standard
// output, never on a command line, in an environment or on disk.
common::LoginAnswer askLogin(const common::LoginDialog& dialog);

}  // namespace kestrune::platform
