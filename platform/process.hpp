// Handing the process over to another program, and running the bundle's
// helper programs.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrune::platform {

// Makes a pipe whose buffer holds at least `bytes`, writes them into it in one
// non-blocking write and closes the write end. Answers the read end, which
// alone is left open across an exec; nothing when the pipe cannot be made or
// the write does not take every byte at once.
std::optional<int> pipeHolding(const std::string& bytes);

// Replaces the process with the program at `path` (no search of PATH), with
// `argv` and the current environment. Returns only when that fails.
void replaceProcess(const std::string& path, const std::vector<std::string>& argv);

// `replaceProcess` with `input` waiting on the program's standard input, in
// a pipe. Returns only when that fails (standard input is then closed).
void replaceProcessFed(const std::string& path, const std::vector<std::string>& argv,
                       const std::string& input);

// The process's own argument vector, as the kernel shows it.
std::vector<std::string> ownCommandLine();

// How a helper program ended.
struct HelperRun {
  bool started = false;
  std::optional<int> exitStatus;  // nothing when a signal ended it
  std::string output;             // its standard output, when collected
  bool outputCut = false;         // its output failed or went past the limit
};

// Runs the program at `path` with `argv` and the current environment,
// `input` on its standard input through a pipe, and waits for its end. With
// `outputLimit`, its standard output is collected through a pipe, at most
// that many bytes; else it shares the launcher's.
HelperRun runHelper(const std::string& path, const std::vector<std::string>& argv,
                    const std::string& input, std::optional<std::size_t> outputLimit);

}  // namespace kestrune::platform
