// The RDP client in the bundle. The launcher starts it with the argument
// list in a descriptor; it runs the system's FreeRDP client with that list,
// keeping the password off every command line, waits for it, and then runs
// the exit hook with the client's exit status.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/command_line.hpp"
#include "client/exit_status.hpp"
#include "client/freerdp.hpp"
#include "client/posix.hpp"

namespace kestrune::client {
namespace {

constexpr int kNotStarted = kNoClientStatus << 8;  // the wait status of an exit with 127

void complain(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, text.c_str());
}

int run(const std::vector<std::string>& argv, int input, int inherited) {
  const auto pid = startChild(argv, input, inherited);
  if (!pid) {
    complain(std::string("cannot start ") + argv[0] + ": " + std::strerror(errno));
    return kNotStarted;
  }
  if (input != -1) ::close(input);
  if (inherited != -1) ::close(inherited);
  return waitForChild(*pid).value_or(kNotStarted);
}

// Runs FreeRDP with `args`; answers its wait status.
int runFreeRdp(const std::vector<std::string>& args) {
  const char* searchPath = std::getenv("PATH");
  const auto program =
      findProgram(searchPath != nullptr ? searchPath : kDefaultSearchPath, isExecutableFile);
  if (!program) {
    complain("no FreeRDP client found on PATH (looked for " + candidateNames() +
             "); install freerdp2-x11 or freerdp3-sdl");
    return kNotStarted;
  }
  if (program->generation == Generation::FreeRdp3) {
    const auto list = pipeHolding(joinLines(args));
    if (!list) {
      complain("cannot hand the argument list to " + program->path);
      return kNotStarted;
    }
    return run(freeRdp3Argv(program->path, *list), -1, *list);
  }
  const FreeRdp2Command command = freeRdp2Command(program->path, args);
  int input = -1;
  if (command.input) {
    const auto pipe = pipeHolding(*command.input);
    if (!pipe) {
      complain("cannot hand the password to " + program->path);
      return kNotStarted;
    }
    input = *pipe;
  }
  return run(command.argv, input, -1);
}

int adapt(const std::vector<std::string>& argv) {
  const auto fd = argsFromDescriptor(argv);
  if (!fd) {
    std::fputs(usageText().c_str(), stderr);
    return 2;
  }
  const auto bytes = readAll(*fd);
  if (!bytes) {
    complain("cannot read the argument list from descriptor " + std::to_string(*fd) + ": " +
             std::strerror(errno));
    return 2;
  }
  ::close(*fd);
  const int waitStatus = runFreeRdp(withCertificatePolicy(splitLines(*bytes)));
  const char* hook = std::getenv("KESTRUNE_EXIT_HOOK");
  const auto status = hookStatus(waitStatus);
  if (status && hook != nullptr && *hook != '\0') {
    execHook(hook, *status);
    complain(std::string("cannot run the exit hook ") + hook + ": " + std::strerror(errno));
  }
  return ownStatus(waitStatus);
}

}  // namespace
}  // namespace kestrune::client

int main(int argc, char** argv) {
  return kestrune::client::adapt(std::vector<std::string>(argv, argv + argc));
}
