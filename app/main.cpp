// Process entry: picks the run mode from the command line.
#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "app/launcher.hpp"
#include "app/run_mode.hpp"
#include "app/usage.hpp"
#include "report/exit_report.hpp"

int main(int argc, char** argv) {
  const std::span<const char* const> command(argv, static_cast<std::size_t>(argc));
  try {
    using kestrune::app::RunMode;
    switch (kestrune::app::chooseRunMode(command)) {
      case RunMode::ExitReport:
        // Index 2 is valid here: chooseRunMode returns ExitReport only for a command line of
        // exactly three entries.
        kestrune::report::exitReport(command[2]);
      case RunMode::Usage:
        // fputs returns a negative value when writing fails, which becomes exit status 1.
        return std::fputs(kestrune::app::usageText().c_str(), stdout) < 0 ? 1 : 0;
      case RunMode::Version:
        return std::fputs(kestrune::app::versionText().c_str(), stdout) < 0 ? 1 : 0;
      case RunMode::Launcher:
        break;
    }
    // Skips the program path. With argc 0 the span is empty, so the offset stays 0 rather than
    // stepping past the end.
    return kestrune::app::runLauncher({command.begin() + (argc > 0 ? 1 : 0), command.end()});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kestrune: %s\n", error.what());
    return 1;
  }
}
