// The adapter's few operating-system calls.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune::client {

// Whether `path` is a regular file that this process may execute.
bool isExecutableFile(const std::string& path);

// Starts `argv[0]` (no search of PATH) as a child that is killed when this
// process ends, with the current environment. `input`, unless -1, becomes
// its standard input; `inherited`, unless -1, stays open in it. A child that
// cannot exec says why on standard error and exits with 127 (126 when the
// file is there but cannot be run). Answers the child's id.
std::optional<int> startChild(const std::vector<std::string>& argv, int input, int inherited);

// Waits for the child to end, calling `watch` about every `interval` while
// it runs; answers its wait status.
std::optional<int> waitForChild(int pid, std::chrono::milliseconds interval,
                                const std::function<void()>& watch);

// Replaces the process with `hook` run with "--exited" and `status`, in the
// current environment. Returns only when that fails.
void execHook(const std::string& hook, int status);

}  // namespace kestrune::client
