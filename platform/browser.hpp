// The desktop's default web browser.
#pragma once

#include <optional>
#include <string>

namespace kestrune::platform {

// Hands the address to the desktop's default handler for its scheme, through
// the bundle's open program (GIO stays out of the launcher, which starts
// faster without it), and waits for the hand-over. False when the program
// cannot be run or found no handler it could start; it has then said why on
// standard error.
bool openInBrowser(const std::string& address);

// The open program's name in the bundle; the address comes on its standard
// input.
inline constexpr const char* kOpenProgram = "kestrune-open";

}  // namespace kestrune::platform
