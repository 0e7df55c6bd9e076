// Exceptions on the launcher's roads. The roads run in main-loop callbacks,
// out of reach of the try block in main: an exception must not unwind through
// the loop's C frames, so each callback catches where its work runs.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/main_loop.hpp"

namespace kestrune::app {

// Runs `work`; the text of an exception that escapes it, nothing when it
// returns.
std::optional<std::string> escapedError(const std::function<void()>& work);

// `work` as a main-loop task. An exception that escapes it ends the run as a
// failed start does: its text on standard error, then the fatal alert with
// the start failure's text.
platform::Task guarded(std::function<void()> work);

}  // namespace kestrune::app
