// What the exit hook is told when the FreeRDP client has ended.
#pragma once

#include <optional>

namespace kestrune::client {

// The status given to a hook when no FreeRDP client could be started.
inline constexpr int kNoClientStatus = 127;

// The status for the hook from a wait status: the client's exit status, or
// nothing when the client was killed by a signal (nothing is reported then).
std::optional<int> hookStatus(int waitStatus);

// The adapter's own exit status when no hook runs: the client's exit status,
// or 128 plus the signal that killed it, as a shell reports it.
int ownStatus(int waitStatus);

}  // namespace kestrune::client
