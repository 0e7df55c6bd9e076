// What the exit hook is told when the FreeRDP client has ended.
#pragma once

#include <chrono>
#include <optional>

#include "client/freerdp.hpp"

namespace kestrune::client {

// The status given to a hook when no FreeRDP client could be started.
inline constexpr int kNoClientStatus = 127;

// The wait status of a client that never ran: an exit with kNoClientStatus.
inline constexpr int kNotStarted = kNoClientStatus << 8;

// FreeRDP's "disconnect by user": what the SDL client's "connection failed"
// becomes when the session was ended on this side. The exit report is
// silent for it.
inline constexpr int kEndedHereStatus = 11;

// The SDL client's status for a failed or lost connection, which it also
// gives when its window is closed or it is asked to end (SIGTERM, SIGINT).
inline constexpr int kSdlConnectionFailed = 131;

// How close to the client's end its connection to the server must still
// have been up for the end to count as made on this side, when the client's
// log does not say: a closed window ends the client about 0.1 s after it
// closes its connection. That alone does not tell a lost connection (a
// client may give up reconnecting within a second: FreeRDP 3.15 with one
// attempt), so the client's own word counts first.
inline constexpr std::chrono::milliseconds kEndedHereWithin{1500};

// How the client's run ended, as the adapter saw it.
struct ClientExit {
  ClientExit(int waitStatus, std::optional<std::chrono::milliseconds> sinceConnected,
             std::optional<bool> cancelled = std::nullopt)
      : waitStatus(waitStatus), sinceConnected(sinceConnected), cancelled(cancelled) {}

  int waitStatus;
  // The time from the last moment the client was seen holding an
  // established connection to its end; nothing when it was never seen so.
  std::optional<std::chrono::milliseconds> sinceConnected;
  // What the client's log said last of its connection: that the session
  // was ended on this side (a closed window, an end asked for: FreeRDP's
  // "cancelled"), or another error (a lost connection, a failed one);
  // nothing when it said neither.
  std::optional<bool> cancelled;
  // Whether a session was established before the end; nothing when the
  // connection was not watched.
  std::optional<bool> established;
  // Whether the client's log said that it refused the server's certificate
  // (with the adapter's policy: one other than it presented before).
  bool certificateRefused = false;
};

// Whether a signal is a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT).
bool isCrashSignal(int signal);

// The status for the hook, or nothing when no report is to run:
// - an exit status as the client gave it, except the SDL client's 131 for a
//   session ended on this side (window closed, asked to end), which is
//   kEndedHereStatus, and a failure after the client refused a changed
//   certificate, which is common::kCertificateRefusedStatus;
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
