#include "client/watched_run.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

#include "client/connection.hpp"
#include "client/connection_history.hpp"
#include "client/posix.hpp"
#include "common/child_run.hpp"
#include "common/client_contract.hpp"
#include "common/descriptor_io.hpp"

namespace kestrune::client {
namespace {

using Clock = std::chrono::steady_clock;

// How often the client's connection is looked at while it runs.
constexpr std::chrono::milliseconds kWatchInterval{200};
// How often a fitted session window is looked at while it is coming
// (WindowKeeper::eager); then at the watch's pace, or the keeper's own.
constexpr std::chrono::milliseconds kFitInterval{50};

// How FreeRDP is run: killed when the adapter ends, saying so when it
// cannot run, its standard error passed on to the adapter's and fed to
// `log` as it comes.
common::ChildRun clientRun(const Launch& launch, ClientLog* log) {
  common::ChildRun run;
  run.endsWithParent = true;
  run.execFailure = std::string(common::kClientName) + ": cannot run " + launch.argv[0] + "\n";
  if (launch.io.input != -1) {
    run.descriptors.emplace_back(STDIN_FILENO, common::Passed{launch.io.input});
  }
  if (launch.io.inherited != -1) {
    run.descriptors.emplace_back(launch.io.inherited, common::Passed{launch.io.inherited});
  }
  const auto relay = [log](std::string_view bytes) {
    common::withoutSigpipe([bytes] { return common::writeAll(STDERR_FILENO, bytes); });
    log->feed(bytes);
  };
  run.descriptors.emplace_back(STDERR_FILENO, common::Collected{relay, std::nullopt});
  return run;
}

}  // namespace

ClientExit runWatched(const Launch& launch, ClientLog* log) {
  ConnectionHistory history;
  std::optional<ConnectionWatch> watch;
  std::optional<WindowKeeper> keeper;
  Clock::time_point nextWatch;
  // A look that fails counts as no connection seen; it never ends the wait.
  // Answers when to look again.
  const auto look = [&] {
    std::chrono::milliseconds interval = kWatchInterval;
    if (keeper) {
      keeper->look();
      const std::chrono::milliseconds calm = watch ? kWatchInterval : WindowKeeper::kCalmInterval;
      interval = keeper->eager() ? kFitInterval : calm;
    }
    const auto now = Clock::now();
    if (now < nextWatch) return interval;
    nextWatch = now + kWatchInterval - kFitInterval / 2;
    try {
      if (watch) history.record(watch->look(), Clock::now());
    } catch (const std::exception&) {
    }
    return interval;
  };
  common::ChildRun run = clientRun(launch, log);
  if (!launch.watched.empty() || launch.window) {
    run.watch = [&](pid_t pid) {
      if (!launch.watched.empty() && !watch) watch.emplace(pid, targetsOf(launch.watched));
      if (launch.window && !keeper) keeper.emplace(pid, *launch.window);
      return look();
    };
  }
  const common::ChildEnd end = common::runChild(launch.argv[0], launch.argv, run);
  if (!end.made) {
    complain(std::string("cannot start ") + launch.argv[0] + ": " + std::strerror(end.execError));
    return {kNotStarted, std::nullopt};
  }
  // What became of a connection still up at the last look: a client that
  // closed it itself leaves it closing or in TIME_WAIT.
  look();
  ClientExit ending = history.ending(end.waitStatus.value_or(kNotStarted), Clock::now());
  if (!watch) ending.established.reset();
  ending.certificateRefused = log->certificateRefused.found();
  if (const std::string& error = log->logonFailure.lastError(); !error.empty()) {
    ending.cancelled = error == kCancelledName;
  }
  return ending;
}

}  // namespace kestrune::client
