// The adapter's few operating-system calls.
#pragma once

#include <string>

namespace kestrune::client {

// Whether `path` is a regular file that this process may execute.
bool isExecutableFile(const std::string& path);

// Says `text` on standard error, after the adapter's name; a standard error
// that nobody reads any more (its pipe closed) must not end the adapter by
// SIGPIPE before its hook.
void complain(const std::string& text);

// Replaces the process with `hook` run with "--exited" and `status`, in the
// current environment. Returns only when that fails.
void execHook(const std::string& hook, int status);

}  // namespace kestrune::client
