// The adapter's operations as the system carries them out.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "client/adapter.hpp"
#include "client/posix.hpp"
#include "common/core_files.hpp"
#include "common/descriptor_io.hpp"

namespace kestrune::client {

AdapterOperations systemOperations() {
  AdapterOperations system;
  system.forbidDumps = [] { common::forbidDumps(); };
  system.readList = [](int fd, std::size_t limit) {
    errno = 0;
    ListRead read{common::readAll(fd, limit), 0};
    if (!read.bytes) read.error = errno;
    // Read or not, the list is done with: what is left of it (the password
    // among it) must not reach the client or the hook.
    ::close(fd);
    return read;
  };
  system.variable = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return value;
  };
  system.setVariable = [](const std::string& name, const std::string& value) {
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
  };
  system.unsetVariable = [](const std::string& name) { ::unsetenv(name.c_str()); };
  system.isExecutable = isExecutableFile;
  system.pipeHolding = common::pipeHolding;
  system.runClient = runWatched;
  system.complain = complain;
  system.printError = [](const std::string& text) { std::fputs(text.c_str(), stderr); };
  system.execHook = [](const std::string& hook, int status) {
    execHook(hook, status);
    return errno;
  };
  return system;
}

}  // namespace kestrune::client
