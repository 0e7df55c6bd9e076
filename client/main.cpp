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
#include "client/connection_history.hpp"
#include "client/exit_status.hpp"
#include "client/freerdp.hpp"
#include "client/log_scan.hpp"
#include "client/logon_failure.hpp"
#include "client/posix.hpp"
#include "client/server_address.hpp"
#include "client/window_fit.hpp"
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
// How often the client's connection is looked at while it runs.
constexpr std::chrono::milliseconds kWatchInterval{200};
// How often a fitted session window is looked at while it is coming
// (WindowKeeper::eager); then at the watch's pace, or the keeper's own.
constexpr std::chrono::milliseconds kFitInterval{50};

void complain(const std::string& text) {
  withoutSigpipe([&text] {
    return std::fprintf(stderr, "%s: %s\n", common::kClientName, text.c_str()) >= 0 &&
           std::fflush(stderr) == 0;
  });
}

// How the client is run: what it gets, and the server whose connection is
// watched on the way. Its standard error is read on the way too, and passed
// on: FreeRDP 2 names its logon failures there, and every FreeRDP says so
// there when it refuses a changed certificate.
struct Launch {
  std::vector<std::string> argv;
  common::SpawnOptions io;
  std::vector<ServerAddress> watched;
  std::optional<WindowRequest> window;  // the window the client does not keep
};

// Runs the client and waits for it, watching its connection to the server
// and reading its log.
ClientExit run(const Launch& launch, ClientLog* log) {
  std::optional<common::Descriptor> logRead;
  common::Descriptor logWrite;
  common::SpawnOptions io = launch.io;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) == 0) {
    // The adapter's end never blocks; the client's end stays blocking.
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    logRead.emplace(ends[0]);
    logWrite = common::Descriptor(ends[1]);
    io.errorOutput = ends[1];
  }
  const auto pid = startChild(launch.argv, io);
  logWrite.reset();
  if (!pid) {
    complain(std::string("cannot start ") + launch.argv[0] + ": " + std::strerror(errno));
    return {kNotStarted, std::nullopt};
  }
  ConnectionHistory history;
  std::optional<ConnectionWatch> watch;
  if (!launch.watched.empty()) watch.emplace(*pid, targetsOf(launch.watched));
  std::optional<WindowKeeper> keeper;
  if (launch.window) keeper.emplace(*pid, *launch.window);
  std::optional<std::chrono::milliseconds> interval;
  if (watch) interval = kWatchInterval;
  if (keeper) interval = kFitInterval;
  Clock::time_point nextWatch;
  // A look that fails counts as no connection seen; it never ends the wait.
  const auto look = [&] {
    if (keeper) {
      keeper->look();
      const std::chrono::milliseconds calm = watch ? kWatchInterval : WindowKeeper::kCalmInterval;
      interval = keeper->eager() ? kFitInterval : calm;
    }
    const auto now = Clock::now();
    if (now < nextWatch) return;
    nextWatch = now + kWatchInterval - kFitInterval / 2;
    try {
      if (watch) history.record(watch->look(), Clock::now());
    } catch (const std::exception&) {
    }
  };
  Relay relay;
  if (logRead) relay = {logRead->get(), [log](std::string_view bytes) { log->feed(bytes); }};
  const int waitStatus = waitForChild(*pid, interval, look, relay).value_or(kNotStarted);
  // What became of a connection still up at the last look: a client that
  // closed it itself leaves it closing or in TIME_WAIT.
  look();
  ClientExit ending = history.ending(waitStatus, Clock::now());
  if (!watch) ending.established.reset();
  ending.certificateRefused = log->certificateRefused.found();
  if (const std::string& error = log->logonFailure.lastError(); !error.empty()) {
    ending.cancelled = error == kCancelledName;
  }
  return ending;
}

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
  const ClientExit ending = run(*launch, &log);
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
