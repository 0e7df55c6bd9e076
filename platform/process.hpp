// Handing the process over to another program.
#pragma once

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

}  // namespace kestrune::platform
