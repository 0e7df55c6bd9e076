// What the exit hook is told when the FreeRDP client has ended.
#pragma once

#include <chrono>
#include <optional>

#include "client/freerdp.hpp"

namespace kestrune::client {

// The status given to a hook when no FreeRDP client could be started.
inline constexpr int kNoClientStatus = 127;

// FreeRDP's "disconnect by user": what the SDL client's "connection failed"
// becomes when the session was ended on this side. The exit report is
// silent for it.
inline constexpr int kEndedHereStatus = 11;

// The SDL client's status for a failed or lost connection, which it also
// gives when its window is closed or it is asked to end (SIGTERM, SIGINT).
inline constexpr int kSdlConnectionFailed = 131;

// How close to the client's end its connection to the server must still
// have been up for the end to count as made on this side. A lost connection
// is noticed and retried for many seconds (about 240 s with the launcher's
// fifteen reconnect attempts) before the client gives up; a closed window
// ends the client about 0.1 s after the close, while the connection is up.
inline constexpr std::chrono::milliseconds kEndedHereWithin{1500};

// How the client's run ended, as the adapter saw it.
struct ClientExit {
  int waitStatus;
  // The time from the last moment the client was seen holding an
  // established connection to its end; nothing when it was never seen so.
  std::optional<std::chrono::milliseconds> sinceConnected;
};

// Whether a signal is a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT).
bool isCrashSignal(int signal);

// The status for the hook, or nothing when no report is to run:
// - an exit status as the client gave it, except the SDL client's 131 while
//   its connection was up at its end (window closed, asked to end), which
//   is kEndedHereStatus;
// - a crash signal N: -N, which the report shows with the code text (128+N
//   would collide with FreeRDP's own statuses: 134 is a logon failure, 135 a
//   locked account, 139 a connection failure);
// - any other signal (SIGTERM, SIGHUP, SIGINT at logout, shutdown or
//   Ctrl-C; SIGKILL): nothing.
std::optional<int> hookStatus(ClientKind kind, const ClientExit& ending);

// The adapter's own exit status when no hook runs: the client's exit status,
// or 128 plus the signal that killed it, as a shell reports it.
int ownStatus(int waitStatus);

}  // namespace kestrune::client
