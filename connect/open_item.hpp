// Opening the first item of an open event: a connection file or a link.
#pragma once

#include <string>
#include <vector>

#include "connect/event_items.hpp"

namespace kestrune::connect {

// The client's argument list for a connection file: the copy's path, then
// the fixed arguments.
std::vector<std::string> fileArgs(const std::string& copyPath,
                                  const std::vector<std::string>& fixed);

// A file is copied to "last.rdp" in the support folder and handed to the RDP
// client; a link's token goes on to redemption, or the link alert ends the
// run. Never returns.
[[noreturn]] void openItem(const OpenItem& item);

}  // namespace kestrune::connect
