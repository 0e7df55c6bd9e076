// The adapter's few operating-system calls.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/spawn.hpp"

namespace kestrune::client {

// Whether `path` is a regular file that this process may execute.
bool isExecutableFile(const std::string& path);

// Starts `argv[0]` (no search of PATH) with the descriptors of `options`,
// as a child that is killed when this process ends. A child that cannot
// exec says why on standard error and exits with 127 (126 when the file is
// there but cannot be run). Answers the child's id.
std::optional<int> startChild(const std::vector<std::string>& argv, common::SpawnOptions options);

// A descriptor (non-blocking) whose bytes are passed on to standard error
// as they come, each piece also shown to `seen`.
struct Relay {
  int fd = -1;
  std::function<void(std::string_view)> seen;
};

// Waits for the child to end, calling `watch` about every `interval` while
// it runs (never without one) and passing on what `relay` brings until its
// end or the child's; answers its wait status. `interval` is read before
// each wait, so `watch` may change it.
std::optional<int> waitForChild(int pid, const std::optional<std::chrono::milliseconds>& interval,
                                const std::function<void()>& watch, const Relay& relay);

// Runs `write`, a write to standard error that answers whether it worked: a
// standard error that nobody reads any more (its pipe closed) must not end
// the adapter by SIGPIPE before its hook.
void withoutSigpipe(const std::function<bool()>& write);

// Says `text` on standard error, after the adapter's name.
void complain(const std::string& text);

// Replaces the process with `hook` run with "--exited" and `status`, in the
// current environment. Returns only when that fails.
void execHook(const std::string& hook, int status);

}  // namespace kestrune::client
