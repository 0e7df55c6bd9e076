// The desktop's default web browser.
#pragma once

#include <string>

namespace kestrune::platform {

// Hands the address to the desktop's default handler for its scheme, through
// the bundle's open program (GIO stays out of the launcher, which starts
// faster without it), and waits for the hand-over. The outcome is not
// reported and nothing is shown when the hand-over fails: the launcher then
// ends as after a successful one.
void openInBrowser(const std::string& address);

// The same in this process, with GIO: the open program's work.
void openWithDefaultHandler(const std::string& address);

// The open program's name in the bundle; the address comes on its standard
// input.
inline constexpr const char* kOpenProgram = "kestrune-open";

}  // namespace kestrune::platform
