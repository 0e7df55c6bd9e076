// What the adapter learns of the client's connection over its run, look by
// look, and what it makes of it when the client ends.
#pragma once

#include <chrono>
#include <optional>

#include "client/connection.hpp"
#include "client/exit_status.hpp"

namespace kestrune::client {

// How long a connection must have been held for a session to count as
// established: the connection sequence, NLA included, takes well under a
// second on a sound network, and a failure in it ends the client at once.
inline constexpr std::chrono::milliseconds kSessionAfter{3000};

class ConnectionHistory {
 public:
  using Clock = std::chrono::steady_clock;

  void record(Look look, Clock::time_point at);

  // How the run ended, for a client that ended at `end` with `waitStatus`,
  // after a last look taken at its end.
  ClientExit ending(int waitStatus, Clock::time_point end) const;

 private:
  // Whether at `at` the client has outlived the loss of its connection by
  // more than a closed window takes: it was reconnecting, which FreeRDP
  // does only for an established session.
  bool reconnectingAt(Clock::time_point at) const;

  std::optional<Clock::time_point> upSince_;  // the current connection's first look
  std::optional<Clock::time_point> lastUp_;
  std::optional<Look> lastEnd_;  // how the last connection ended
  bool established_ = false;
};

}  // namespace kestrune::client
