// The RDP client in the bundle. The launcher starts it with the argument
// list in a descriptor; it runs the system's FreeRDP client with that list,
// keeping the password off every command line, waits for it, and then runs
// the exit hook with the client's exit status.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "client/command_line.hpp"
#include "client/connection.hpp"
#include "client/exit_status.hpp"
#include "client/freerdp.hpp"
#include "client/logon_failure.hpp"
#include "client/posix.hpp"
#include "client/server_address.hpp"
#include "common/client_contract.hpp"
#include "common/core_files.hpp"
#include "common/descriptor.hpp"
#include "common/descriptor_io.hpp"

namespace kestrune::client {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNotStarted = kNoClientStatus << 8;  // the wait status of an exit with 127
// The most the argument list may hold; the launcher's holds at most
// kHandoverLimit bytes.
constexpr std::size_t kListLimit = 1 << 20;
// How often the SDL client's connection is looked at while it runs.
constexpr std::chrono::milliseconds kWatchInterval{200};

void complain(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", common::kClientName, text.c_str());
}

// How the client is run: what it gets, and whether its connection is
// watched or its standard error read on the way.
struct Launch {
  std::vector<std::string> argv;
  common::SpawnOptions io;             // its input and its inherited list
  std::vector<ServerAddress> watched;  // the SDL client's server, else none
  bool readsLog = false;               // FreeRDP 2: its logon failures
};

// Runs the client and waits for it, watching its connection to the server
// when asked.
ClientExit run(const Launch& launch, LogonFailureScan* log) {
  std::optional<common::Descriptor> logRead;
  common::Descriptor logWrite;
  common::SpawnOptions io = launch.io;
  if (launch.readsLog) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      // The adapter's end never blocks; the client's end stays blocking.
      ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
      logRead.emplace(ends[0]);
      logWrite = common::Descriptor(ends[1]);
      io.errorOutput = ends[1];
    }
  }
  const auto pid = startChild(launch.argv, io);
  logWrite.reset();
  if (!pid) {
    complain(std::string("cannot start ") + launch.argv[0] + ": " + std::strerror(errno));
    return {kNotStarted, std::nullopt};
  }
  std::optional<Clock::time_point> lastConnected;
  std::optional<ConnectionWatch> watch;
  if (!launch.watched.empty()) watch.emplace(*pid, targetsOf(launch.watched));
  // A look that fails counts as no connection seen; it never ends the wait.
  const auto look = [&] {
    try {
      if (watch && watch->connected()) lastConnected = Clock::now();
    } catch (const std::exception&) {
    }
  };
  Relay relay;
  if (logRead) relay = {logRead->get(), [log](std::string_view bytes) { log->feed(bytes); }};
  const auto interval = watch ? std::optional(kWatchInterval) : std::nullopt;
  const int waitStatus = waitForChild(*pid, interval, look, relay).value_or(kNotStarted);
  if (!lastConnected) return {waitStatus, std::nullopt};
  return {waitStatus,
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *lastConnected)};
}

// How FreeRDP is run with `args`; nothing when its input cannot be made.
std::optional<Launch> launchFor(const Program& program, const std::vector<std::string>& args,
                                std::vector<common::Descriptor>* keptOpen) {
  Launch launch;
  if (program.kind != ClientKind::FreeRdp2X11) {
    auto list = common::pipeHolding(common::handoverText(args));
    if (!list) {
      complain("cannot hand the argument list to " + program.path);
      return std::nullopt;
    }
    launch.argv = freeRdp3Argv(program.path, list->get());
    launch.io.inherited = list->get();
    keptOpen->push_back(std::move(*list));
    if (program.kind == ClientKind::FreeRdp3Sdl) launch.watched = serverAddresses(args);
    return launch;
  }
  FreeRdp2Command command = freeRdp2Command(program.path, args);
  launch.argv = std::move(command.argv);
  launch.readsLog = true;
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
      withWindowClass(withCertificatePolicy(common::splitHandover(text))), program.kind);
  std::vector<common::Descriptor> keptOpen;
  const auto launch = launchFor(program, args, &keptOpen);
  if (!launch) return {ClientExit{kNotStarted, std::nullopt}, kNoClientStatus};
  LogonFailureScan log;
  // For the client alone: the exit hook runs without them.
  std::vector<std::string> setForClient;
  for (const auto& name : windowClassVariables(program.kind)) {
    if (std::getenv(name.c_str()) == nullptr && ::setenv(name.c_str(), kWindowClass, 0) == 0) {
      setForClient.push_back(name);
    }
  }
  const ClientExit ending = run(*launch, &log);
  for (const auto& name : setForClient) ::unsetenv(name.c_str());
  auto status = hookStatus(program.kind, ending);
  if (status && program.kind == ClientKind::FreeRdp2X11) status = freeRdp2Status(*status, log);
  return {ending, status};
}

// Runs the exit hook with `status`; returns only when there is none or it
// cannot run.
void runHook(std::optional<int> status) {
  const char* hook = std::getenv(common::kExitHookVariable);
  if (!status || hook == nullptr || *hook == '\0') return;
  execHook(hook, *status);
  complain(std::string("cannot run the exit hook ") + hook + ": " + std::strerror(errno));
}

// Reads the list and runs FreeRDP with it; answers the adapter's own status
// and the status for the hook.
std::pair<int, std::optional<int>> session(int fd) {
  errno = 0;
  const auto bytes = common::readAll(fd, kListLimit);
  if (!bytes) {
    complain("cannot read the argument list from descriptor " + std::to_string(fd) + ": " +
             (errno != 0 ? std::strerror(errno) : "more than 1 MiB"));
    return {2, kNoClientStatus};
  }
  ::close(fd);
  const char* searchPath = std::getenv("PATH");
  const auto program =
      findProgram(searchPath != nullptr ? searchPath : kDefaultSearchPath, isExecutableFile);
  if (!program) {
    complain("no FreeRDP client found on PATH (looked for " + candidateNames() +
             "); install freerdp3-x11, freerdp3-sdl or freerdp2-x11");
    return {ownStatus(kNotStarted), kNoClientStatus};
  }
  const auto [ending, status] = runFreeRdp(*program, *bytes);
  return {ownStatus(ending.waitStatus), status};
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
  std::pair<int, std::optional<int>> ended{1, kNoClientStatus};
  try {
    ended = session(*fd);
  } catch (const std::exception& error) {
    complain(error.what());
  } catch (...) {
    complain("unexpected failure");
  }
  runHook(ended.second);
  return ended.first;
}

}  // namespace
}  // namespace kestrune::client

int main(int argc, char** argv) {
  return kestrune::client::adapt(std::vector<std::string>(argv, argv + argc));
}
