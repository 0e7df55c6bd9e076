// Opening the first item of an open event: a connection file or a link.
#pragma once

#include <string>
#include <vector>

#include "connect/event_items.hpp"

namespace kestrune::connect {

// A file is copied to "last.rdp" in the support folder, read, and, once the
// user has typed the password, its computer is handed to the RDP client as
// arguments; a link's token goes on to redemption, or the link alert ends the
// run. Never returns.
[[noreturn]] void openItem(const OpenItem& item);

}  // namespace kestrune::connect
