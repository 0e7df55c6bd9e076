// The desktop's default web browser.
#pragma once

#include <string>

namespace kestrune::platform {

// Hands the address to the desktop's default handler for its scheme. The
// outcome is not reported: the desktop shows its own errors.
void openInBrowser(const std::string& address);

}  // namespace kestrune::platform
