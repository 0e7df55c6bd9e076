// The RDP client in the bundle. The launcher starts it with the argument
// list in a descriptor; it runs the system's FreeRDP client with that list,
// keeping the password off every command line, waits for it, and then runs
// the exit hook with the client's exit status.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/command_line.hpp"
#include "client/connection.hpp"
#include "client/exit_status.hpp"
#include "client/freerdp.hpp"
#include "client/posix.hpp"
#include "platform/client_contract.hpp"
#include "platform/descriptor.hpp"
#include "platform/descriptor_io.hpp"

namespace kestrune::client {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNotStarted = kNoClientStatus << 8;  // the wait status of an exit with 127
// The most the argument list may hold; the launcher's holds at most
// kHandoverLimit bytes.
constexpr std::size_t kListLimit = 1 << 20;
// How often the client's connection is looked at while it runs.
constexpr std::chrono::milliseconds kWatchInterval{200};

void complain(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", platform::kClientName, text.c_str());
}

// Runs the client and waits for it, watching whether it holds an
// established connection.
Ending run(const std::vector<std::string>& argv, platform::Descriptor input,
           platform::Descriptor inherited) {
  const auto pid = startChild(argv, input.get(), inherited.get());
  if (!pid) {
    complain(std::string("cannot start ") + argv[0] + ": " + std::strerror(errno));
    return {kNotStarted, std::nullopt};
  }
  input.reset();
  inherited.reset();
  std::optional<Clock::time_point> lastConnected;
  const auto watch = [&] {
    if (holdsEstablishedConnection(*pid)) lastConnected = Clock::now();
  };
  const int waitStatus = waitForChild(*pid, kWatchInterval, watch).value_or(kNotStarted);
  if (!lastConnected) return {waitStatus, std::nullopt};
  return {waitStatus,
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *lastConnected)};
}

// Runs FreeRDP with `args`; answers how it ended.
Ending runFreeRdp(const Program& program, const std::vector<std::string>& args) {
  if (program.kind != Kind::FreeRdp2X11) {
    auto list = platform::pipeHolding(platform::handoverText(args));
    if (!list) {
      complain("cannot hand the argument list to " + program.path);
      return {kNotStarted, std::nullopt};
    }
    const int fd = list->get();
    return run(freeRdp3Argv(program.path, fd), {}, std::move(*list));
  }
  const FreeRdp2Command command = freeRdp2Command(program.path, args);
  platform::Descriptor input;
  if (command.input) {
    auto pipe = platform::pipeHolding(*command.input);
    if (!pipe) {
      complain("cannot hand the password to " + program.path);
      return {kNotStarted, std::nullopt};
    }
    input = std::move(*pipe);
  }
  return run(command.argv, std::move(input), {});
}

int adapt(const std::vector<std::string>& argv) {
  const auto fd = argsFromDescriptor(argv);
  if (!fd) {
    std::fputs(usageText().c_str(), stderr);
    return 2;
  }
  errno = 0;
  const auto bytes = platform::readAll(*fd, kListLimit);
  if (!bytes) {
    complain("cannot read the argument list from descriptor " + std::to_string(*fd) + ": " +
             (errno != 0 ? std::strerror(errno) : "more than 1 MiB"));
    return 2;
  }
  ::close(*fd);
  const char* searchPath = std::getenv("PATH");
  const auto program =
      findProgram(searchPath != nullptr ? searchPath : kDefaultSearchPath, isExecutableFile);
  Ending ending{kNotStarted, std::nullopt};
  if (!program) {
    complain("no FreeRDP client found on PATH (looked for " + candidateNames() +
             "); install freerdp3-x11, freerdp3-sdl or freerdp2-x11");
  } else {
    const auto args =
        withBracketedHost(withCertificatePolicy(platform::splitHandover(*bytes)), program->kind);
    ending = runFreeRdp(*program, args);
  }
  const char* hook = std::getenv(platform::kExitHookVariable);
  const auto status = hookStatus(program ? program->kind : Kind::FreeRdp2X11, ending);
  if (status && hook != nullptr && *hook != '\0') {
    execHook(hook, *status);
    complain(std::string("cannot run the exit hook ") + hook + ": " + std::strerror(errno));
  }
  return ownStatus(ending.waitStatus);
}

}  // namespace
}  // namespace kestrune::client

int main(int argc, char** argv) {
  return kestrune::client::adapt(std::vector<std::string>(argv, argv + argc));
}
