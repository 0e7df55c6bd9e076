// Launcher mode: the event loop with its one delegate.
#pragma once

#include <string>
#include <vector>

namespace kestrune::app {

// Runs the launcher with the command line's arguments (the program path
// left out). Every road ends the process; 0 should the loop ever return.
int runLauncher(const std::vector<std::string>& arguments);

}  // namespace kestrune::app
