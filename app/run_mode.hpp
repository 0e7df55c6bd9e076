// The choice of run mode, from the command line alone.
#pragma once

#include <span>

namespace kestrune::app {

enum class RunMode { Launcher, ExitReport };

// Exit-report mode for exactly "PROGRAM --exited STATUS"; launcher mode for
// every other command line.
RunMode chooseRunMode(std::span<const char* const> argv);

}  // namespace kestrune::app
