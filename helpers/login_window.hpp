// The sign-in dialog as a toolkit window, in the alert program.
#pragma once

#include <optional>

#include "common/login_types.hpp"

namespace kestrune::helpers {

// Shows the dialog modally until the user connects (a user name and a
// password typed, then Return or the connect button) or declines (取消,
// Escape or closing the window). Needs the toolkit ready (gtkReady).
std::optional<common::Credentials> runLoginWindow(const common::LoginDialog& dialog);

}  // namespace kestrune::helpers
