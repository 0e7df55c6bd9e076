// The adapter's run, from its command line to the exit hook. The decisions
// are functions that answer values; `adapt` carries them out through a table
// of the few operations it needs of the system, which main fills with the
// real ones (systemOperations) and the unit tests with fakes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/exit_status.hpp"
#include "client/freerdp.hpp"
#include "client/log_scan.hpp"
#include "client/watched_run.hpp"
#include "common/descriptor.hpp"

namespace kestrune::client {

// The most the argument list may hold; the launcher's holds at most
// kHandoverLimit bytes.
inline constexpr std::size_t kListLimit = 1 << 20;

// A read of the argument list: its bytes, or the error (errno) that stopped
// it; no bytes and no error: more than the limit came.
struct ListRead {
  std::optional<std::string> bytes;
  int error = 0;
};

// What the adapter asks of the system.
struct AdapterOperations {
  // No core file of this process, nor of the client (common::forbidDumps).
  std::function<void()> forbidDumps;
  // Reads all of `fd`, at most `limit` bytes, and closes it.
  std::function<ListRead(int fd, std::size_t limit)> readList;
  // The environment: a variable's value (nothing: unset), setting one
  // (false when that fails) and removing one.
  std::function<std::optional<std::string>(const std::string& name)> variable;
  std::function<bool(const std::string& name, const std::string& value)> setVariable;
  std::function<void(const std::string& name)> unsetVariable;
  std::function<bool(const std::string& path)> isExecutable;
  // A pipe holding `bytes` (common::pipeHolding); nothing when it cannot be
  // made.
  std::function<std::optional<common::Descriptor>(const std::string& bytes)> pipeHolding;
  // Runs the client and waits for it (runWatched).
  std::function<ClientExit(const Launch& launch, ClientLog* log)> runClient;
  // Says a line on standard error after the adapter's name; writes a text
  // there as it stands.
  std::function<void(const std::string& text)> complain;
  std::function<void(const std::string& text)> printError;
  // Replaces the process with the hook (execHook); returns only when that
  // fails, with the error (errno).
  std::function<int(const std::string& hook, int status)> execHook;
};

// The complaint about a list that could not be read from `fd` (ListRead).
std::string unreadableList(int fd, int error);

// The complaint when no FreeRDP client is on the search path: the names
// looked for and the packages that hold them.
std::string noClientFound();

// How `program` is run with the hand-over text.
struct ClientPlan {
  Program program;
  // Everything but what the pipe's descriptor decides (pipedLaunch).
  Launch launch;
  // The bytes of the client's pipe: FreeRDP 3's whole list, which it reads
  // from a descriptor it inherits; FreeRDP 2's password, on its standard
  // input; nothing when FreeRDP 2 has no password to read.
  std::optional<std::string> piped;
  std::string pipeFailure;  // the complaint when that pipe cannot be made
  // Set for the client alone, each only where the environment has none.
  std::vector<std::pair<std::string, std::string>> variables;
};

// The plan for the hand-over text's arguments with the certificate policy
// and the window class added when missing, the SDL client's options, and
// every IPv6 host written as the client reads it.
ClientPlan clientPlan(const Program& program, std::string_view handover);

// The plan's launch with its pipe's descriptor `fd` (or none) in place.
Launch pipedLaunch(const ClientPlan& plan, std::optional<int> fd);

// The status the hook is told for a `kind` client that ended as `ending`,
// having logged `log`; nothing: no hook runs.
std::optional<int> reportedStatus(ClientKind kind, const ClientExit& ending, const ClientLog& log);

// What the session's log is told of the report: the client's own status,
// the report's, and whether a session was established; nothing when no hook
// runs or the connection was not watched.
std::optional<std::string> reportLine(const std::string& program, const ClientExit& ending,
                                      std::optional<int> status);

// How the adapter ends: its own exit status, and what the hook is told (no
// status: no hook runs).
struct Outcome {
  int own;
  std::optional<int> hook;
  std::optional<bool> established;
};

// The end of a run that failed before or around the client (an exception):
// status 1, and the hook told that no client ran.
inline constexpr Outcome kFailedRun{1, kNoClientStatus, std::nullopt};

// The exit hook as it is run: its path, its status, and the value of
// kEstablishedVariable (nothing: unset).
struct HookCall {
  std::string path;
  int status;
  std::optional<std::string> established;
};

// The hook to run for `outcome`, where `hook` (kExitHookVariable) names
// one; nothing without a status or a hook.
std::optional<HookCall> hookCall(const Outcome& outcome, const std::optional<std::string>& hook);

// The complaint when the hook at `path` could not be run.
std::string hookFailure(const std::string& path, int error);

// The whole run: reads the list from the descriptor `argv` names, runs
// FreeRDP with it, and hands over to the hook. Answers the adapter's exit
// status when no hook runs.
int adapt(const std::vector<std::string>& argv, const AdapterOperations& system);

// The real operations.
AdapterOperations systemOperations();

}  // namespace kestrune::client
