// What `--help`, `-h` and `--version` print on standard output.
#pragma once

#include <string>

namespace kestrune::app {

// A short usage in Chinese, and every form of the command line.
std::string usageText();

// The program's name and version, on one line.
std::string versionText();

}  // namespace kestrune::app
