// The choice of run mode, from the command line alone.
#pragma once

#include <span>

namespace kestrune::app {

enum class RunMode { Launcher, ExitReport, Usage, Version };

// Exit-report mode for exactly "PROGRAM --exited STATUS"; the usage for
// exactly "PROGRAM --help" or "PROGRAM -h", the version for exactly
// "PROGRAM --version"; launcher mode for every other command line.
RunMode chooseRunMode(std::span<const char* const> argv);

}  // namespace kestrune::app
