/*
 * Wraps the system calls for testing a program file, reporting an error and handing the process
 * over to the hook.
 */
#include "client/posix.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "common/client_contract.hpp"
#include "common/descriptor_io.hpp"
#include "common/exec.hpp"

namespace kestrune::client {

void complain(const std::string& text) {
  common::withoutSigpipe([&text] {
    // The flush belongs inside the guard, or buffered text could be written later without it.
    return std::fprintf(stderr, "%s: %s\n", common::kClientName, text.c_str()) >= 0 &&
           std::fflush(stderr) == 0;
  });
}

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  // Folders can pass X_OK too, hence the file type test.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

void execHook(const std::string& hook, int status) {
  common::replaceProcess(hook, {hook, common::kExitedArgument, std::to_string(status)});
}

}  // namespace kestrune::client
