/*
 * Checks the number of arguments before reading any, so argv[1] is touched only when it exists.
 */
#include "app/run_mode.hpp"

#include <string_view>

#include "common/client_contract.hpp"

namespace kestrune::app {

RunMode chooseRunMode(std::span<const char* const> argv) {
  if (argv.size() == 3 && std::string_view(argv[1]) == common::kExitedArgument)
    return RunMode::ExitReport;
  // A lone link or file path also has size 2; matching no option, it falls through to Launcher.
  if (argv.size() == 2) {
    const std::string_view option(argv[1]);
    if (option == "--help" || option == "-h") return RunMode::Usage;
    if (option == "--version") return RunMode::Version;
  }
  return RunMode::Launcher;
}

}  // namespace kestrune::app
