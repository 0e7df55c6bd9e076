/*
 * Turns an exception leaving a callback into text, then into a logged line and the fatal alert, so
 * that none reaches the main loop.
 */
#include "app/guard.hpp"

#include <cstdio>
#include <exception>
#include <utility>

#include "base/alert.hpp"
#include "launch/handover.hpp"

namespace kestrune::app {

std::optional<std::string> escapedError(const std::function<void()>& work) {
  try {
    work();
    return std::nullopt;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    // Catches thrown values not derived from std::exception, which carry no what() text.
    return "unknown exception";
  }
}

platform::Task guarded(std::function<void()> work) {
  return [work = std::move(work)] {
    const auto error = escapedError(work);
    if (!error) return;
    std::fprintf(stderr, "kestrune: %s\n", error->c_str());
    base::alertAndQuit(launch::kStartAlert);
  };
}

}  // namespace kestrune::app
