#include "client/watched_run.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

#include "client/connection.hpp"
#include "client/connection_history.hpp"
#include "client/posix.hpp"
#include "common/client_contract.hpp"
#include "common/descriptor.hpp"

namespace kestrune::client {
namespace {

using Clock = std::chrono::steady_clock;

// How often the client's connection is looked at while it runs.
constexpr std::chrono::milliseconds kWatchInterval{200};
// How often a fitted session window is looked at while it is coming
// (WindowKeeper::eager); then at the watch's pace, or the keeper's own.
constexpr std::chrono::milliseconds kFitInterval{50};

}  // namespace

ClientExit runWatched(const Launch& launch, ClientLog* log) {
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

}  // namespace kestrune::client
