// The RDP client in the bundle. The launcher starts it with the argument
// list in a descriptor; it runs the system's FreeRDP client with that list,
// keeping the password off every command line, waits for it, and then runs
// the exit hook with the client's exit status.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "client/command_line.hpp"
#include "client/exit_status.hpp"
#include "client/freerdp.hpp"
#include "client/log_scan.hpp"
#include "client/logon_failure.hpp"
#include "client/posix.hpp"
#include "client/server_address.hpp"
#include "client/watched_run.hpp"
#include "client/window_fit.hpp"
#include "common/client_contract.hpp"
#include "common/core_files.hpp"
#include "common/descriptor.hpp"
#include "common/descriptor_io.hpp"

namespace kestrune::client {
namespace {

// The most the argument list may hold; the launcher's holds at most
// kHandoverLimit bytes.
constexpr std::size_t kListLimit = 1 << 20;

// How FreeRDP is run with `args`; nothing when its input cannot be made.
std::optional<Launch> launchFor(const Program& program, const std::vector<std::string>& args,
                                std::vector<common::Descriptor>* keptOpen) {
  Launch launch;
  launch.watched = serverAddresses(args);
  if (program.kind != ClientKind::FreeRdp2X11) {
    auto list = common::pipeHolding(common::handoverText(args));
    if (!list) {
      complain("cannot hand the argument list to " + program.path);
      return std::nullopt;
    }
    launch.argv = freeRdp3Argv(program.path, list->get());
    launch.io.inherited = list->get();
    keptOpen->push_back(std::move(*list));
    launch.window = windowRequest(args, program.kind);
    return launch;
  }
  FreeRdp2Command command = freeRdp2Command(program.path, args);
  launch.argv = std::move(command.argv);
  if (command.input) {
    auto pipe = common::pipeHolding(*command.input);
    if (!pipe) {
      complain("cannot hand the password to " + program.path);
      return std::nullopt;
    }
    launch.io.input = pipe->get();
    keptOpen->push_back(std::move(*pipe));
  }
  return launch;
}

// Runs FreeRDP with the hand-over text; answers how it ended and the status
// for the hook.
std::pair<ClientExit, std::optional<int>> runFreeRdp(const Program& program,
                                                     const std::string& text) {
  const auto args = withBracketedHost(
      clientOptions(withWindowClass(withCertificatePolicy(common::splitHandover(text))),
                    program.kind),
      program.kind);
  std::vector<common::Descriptor> keptOpen;
  const auto launch = launchFor(program, args, &keptOpen);
  if (!launch) return {ClientExit{kNotStarted, std::nullopt}, kNoClientStatus};
  ClientLog log;
  // For the client alone: the exit hook runs without them.
  std::vector<std::pair<std::string, std::string>> variables;
  for (const auto& name : windowClassVariables(program.kind)) {
    variables.emplace_back(name, kWindowClass);
  }
  if (launch->window) {
    for (const auto& variable : windowFitVariables(program.kind)) variables.push_back(variable);
  }
  std::vector<std::string> setForClient;
  for (const auto& [name, value] : variables) {
    if (std::getenv(name.c_str()) == nullptr && ::setenv(name.c_str(), value.c_str(), 0) == 0) {
      setForClient.push_back(name);
    }
  }
  const ClientExit ending = runWatched(*launch, &log);
  for (const auto& name : setForClient) ::unsetenv(name.c_str());
  auto status = hookStatus(program.kind, ending);
  if (status && program.kind == ClientKind::FreeRdp2X11) {
    status = freeRdp2Status(*status, log.logonFailure);
  }
  // What the report is told, for whoever reads the session's log.
  if (status && ending.established) {
    complain(program.path + " ended with " + std::to_string(ownStatus(ending.waitStatus)) +
             "; the report runs with status " + std::to_string(*status) +
             (*ending.established ? ", after an established session"
                                  : ", no session having been established"));
  }
  return {ending, status};
}

// Runs the exit hook with `status`, telling it whether a session had been
// established; returns only when there is none or it cannot run.
void runHook(std::optional<int> status, std::optional<bool> established) {
  const char* hook = std::getenv(common::kExitHookVariable);
  if (!status || hook == nullptr || *hook == '\0') return;
  if (established) {
    ::setenv(common::kEstablishedVariable,
             *established ? common::kEstablished : common::kNotEstablished, 1);
  } else {
    ::unsetenv(common::kEstablishedVariable);
  }
  execHook(hook, *status);
  complain(std::string("cannot run the exit hook ") + hook + ": " + std::strerror(errno));
}

// The adapter's own status, and what the hook is told.
struct Outcome {
  int own;
  std::optional<int> hook;
  std::optional<bool> established;
};

// Reads the list and runs FreeRDP with it.
Outcome session(int fd) {
  errno = 0;
  const auto bytes = common::readAll(fd, kListLimit);
  if (!bytes) {
    complain("cannot read the argument list from descriptor " + std::to_string(fd) + ": " +
             (errno != 0 ? std::strerror(errno) : "more than 1 MiB"));
    return {2, kNoClientStatus, std::nullopt};
  }
  ::close(fd);
  const char* searchPath = std::getenv("PATH");
  const auto program =
      findProgram(searchPath != nullptr ? searchPath : kDefaultSearchPath, isExecutableFile);
  if (!program) {
    complain("no FreeRDP client found on PATH (looked for " + candidateNames() +
             "); install freerdp3-x11, freerdp3-sdl or freerdp2-x11");
    return {ownStatus(kNotStarted), kNoClientStatus, std::nullopt};
  }
  const auto [ending, status] = runFreeRdp(*program, *bytes);
  return {ownStatus(ending.waitStatus), status, ending.established};
}

int adapt(const std::vector<std::string>& argv) {
  // The list holds the password: no core file of this process, nor of the
  // client, which inherits the limit.
  common::forbidDumps();
  const auto fd = argsFromDescriptor(argv);
  if (!fd) {
    std::fputs(usageText().c_str(), stderr);
    return 2;
  }
  Outcome ended{1, kNoClientStatus, std::nullopt};
  try {
    ended = session(*fd);
  } catch (const std::exception& error) {
    complain(error.what());
  } catch (...) {
    complain("unexpected failure");
  }
  runHook(ended.hook, ended.established);
  return ended.own;
}

}  // namespace
}  // namespace kestrune::client

int main(int argc, char** argv) {
  return kestrune::client::adapt(std::vector<std::string>(argv, argv + argc));
}
