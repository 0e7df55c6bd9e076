// The open program's work: the desktop's default handler for an address,
// through GIO.
#pragma once

#include <optional>
#include <string>

namespace kestrune::helpers {

// Hands the address to the desktop's default handler for its scheme, in this
// process. Nothing once the handler has started, else why it could not.
std::optional<std::string> openWithDefaultHandler(const std::string& address);

}  // namespace kestrune::helpers
