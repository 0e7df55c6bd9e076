#include "app/run_mode.hpp"

#include <string_view>

namespace kestrune::app {

RunMode chooseRunMode(std::span<const char* const> argv) {
  if (argv.size() == 3 && std::string_view(argv[1]) == "--exited") return RunMode::ExitReport;
  return RunMode::Launcher;
}

}  // namespace kestrune::app
