// The launcher's processes: handing itself over to a helper program fed on
// its standard input, and running the bundle's helper programs.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "common/exec.hpp"

namespace kestrune::platform {

// `common::replaceProcess` with the environment `environment` ("NAME=VALUE"
// entries) and `input` waiting on the program's standard input, in a pipe.
// Returns only when that fails (standard input is then closed).
void replaceProcessFed(const std::string& path, const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment, const std::string& input);

// The process's own argument vector, as the kernel shows it.
std::vector<std::string> ownCommandLine();

// How a helper program ended.
struct HelperRun {
  bool started = false;
  std::optional<int> exitStatus;  // nothing when a signal ended it
  std::string output;             // its standard output, when collected
  bool outputCut = false;         // its output failed or went past the limit
};

// Runs the program at `path` with `argv` and exactly `environment`
// ("NAME=VALUE" entries), `input` on its standard input through a pipe, and
// waits for its end. With
// `outputLimit`, its standard output is collected through a pipe, at most
// that many bytes; else it shares the launcher's.
HelperRun runHelper(const std::string& path, const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment, const std::string& input,
                    std::optional<std::size_t> outputLimit);

}  // namespace kestrune::platform
