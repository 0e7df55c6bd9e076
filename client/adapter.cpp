/*
 * Carries one adapter run from its command line to the exit hook. The descriptor leads to the
 * argument list, the list and the client found on the search path become a ClientPlan, and the
 * plan with its pipe becomes the Launch that is run. How the client ended is condensed into an
 * Outcome, which decides both the hook's call and the adapter's own exit status. Expected failures
 * travel as Outcome values and exceptions are caught in adapt, so the hook step follows either.
 */
#include "client/adapter.hpp"

#include <cstring>
#include <exception>

#include "client/command_line.hpp"
#include "client/logon_failure.hpp"
#include "client/server_address.hpp"
#include "client/window_keeper.hpp"
#include "common/client_contract.hpp"

namespace kestrune::client {
namespace {

// The end of a run whose client never started: the adapter exits as a shell
// does for a program it cannot find, and the hook is told so.
constexpr Outcome kNoClient{kNoClientStatus, kNoClientStatus, std::nullopt};

// The variables the adapter set, removed again when it goes: the exit hook
// runs without them, however the client's run ended.
class SetForClient {
 public:
  explicit SetForClient(const AdapterOperations& system) : system_(system) {}
  ~SetForClient() {
    for (const auto& name : names_) system_.unsetVariable(name);
  }
  SetForClient(const SetForClient&) = delete;
  SetForClient& operator=(const SetForClient&) = delete;

  // Sets `name` unless the environment has it already.
  void set(const std::string& name, const std::string& value) {
    // A name is recorded only when it was unset and setting it worked, so the destructor never
    // removes a value the user had. For a name given twice, the first value stays.
    if (!system_.variable(name) && system_.setVariable(name, value)) names_.push_back(name);
  }

 private:
  const AdapterOperations& system_;
  std::vector<std::string> names_;
};

// Runs FreeRDP with the hand-over text.
Outcome runFreeRdp(const Program& program, const std::string& text,
                   const AdapterOperations& system) {
  const ClientPlan plan = clientPlan(program, text);
  std::optional<common::Descriptor> pipe;
  if (plan.piped) {
    // The launch carries only the bare descriptor number, so this owner has to stay in scope until
    // runClient has returned.
    pipe = system.pipeHolding(*plan.piped);
    if (!pipe) {
      system.complain(plan.pipeFailure);
      return kNoClient;
    }
  }
  const Launch launch = pipedLaunch(plan, pipe ? std::optional(pipe->get()) : std::nullopt);
  ClientLog log;
  // The lambda bounds the life of the variables: they are gone before the status is worked out and
  // long before the hook replaces this process and would inherit them.
  const ClientExit ending = [&] {
    SetForClient variables(system);
    for (const auto& [name, value] : plan.variables) variables.set(name, value);
    return system.runClient(launch, &log);
  }();
  // The log is filled while the client runs, so it can be read only from here on.
  const auto status = reportedStatus(program.kind, ending, log);
  if (const auto line = reportLine(program.path, ending, status)) system.complain(*line);
  // The two statuses can differ: a FreeRDP 3 client killed by SIGSEGV (11) gives 139 as the
  // adapter's own status and -11 for the hook.
  return {ownStatus(ending.waitStatus), status, ending.established};
}

// Reads the list and runs FreeRDP with it.
Outcome session(int fd, const AdapterOperations& system) {
  const ListRead list = system.readList(fd, kListLimit);
  if (!list.bytes) {
    system.complain(unreadableList(fd, list.error));
    // The adapter's own status is 2 here, as for a bad command line, while the hook is still told
    // that no client ran.
    return {2, kNoClientStatus, std::nullopt};
  }
  const auto searchPath = system.variable("PATH");
  const auto program =
      findProgram(searchPath ? *searchPath : std::string(kDefaultSearchPath), system.isExecutable);
  if (!program) {
    system.complain(noClientFound());
    return kNoClient;
  }
  return runFreeRdp(*program, *list.bytes, system);
}

// Runs the exit hook for `outcome`; returns only when there is none or it
// cannot run.
void runHook(const Outcome& outcome, const AdapterOperations& system) {
  const auto hook = hookCall(outcome, system.variable(common::kExitHookVariable));
  if (!hook) return;
  if (hook->established) {
    system.setVariable(common::kEstablishedVariable, *hook->established);
  } else {
    // A value inherited from the adapter's environment would otherwise pass for a finding of this
    // run.
    system.unsetVariable(common::kEstablishedVariable);
  }
  // With the real operations a successful call does not return, so the complaint below is reached
  // only on failure.
  const int error = system.execHook(hook->path, hook->status);
  system.complain(hookFailure(hook->path, error));
}

}  // namespace

std::string unreadableList(int fd, int error) {
  return "cannot read the argument list from descriptor " + std::to_string(fd) + ": " +
         (error != 0 ? std::strerror(error) : "more than 1 MiB");
}

std::string noClientFound() {
  return "no FreeRDP client found on PATH (looked for " + candidateNames() +
         "); install freerdp3-x11, freerdp3-sdl or freerdp2-x11";
}

ClientPlan clientPlan(const Program& program, std::string_view handover) {
  // The calls apply from the inside out. The watched addresses, the window request and the piped
  // text are all derived from this finished list, so a new rewriting step belongs here.
  const auto args = withBracketedHost(
      clientOptions(withWindowClass(withCertificatePolicy(common::splitHandover(handover))),
                    program.kind),
      program.kind);
  ClientPlan plan{program, {}, std::nullopt, {}, {}};
  plan.launch.watched = serverAddresses(args);
  for (const auto& name : windowClassVariables(program.kind)) {
    plan.variables.emplace_back(name, kWindowClass);
  }
  // FreeRDP 2 takes its arguments in argv and only the password through the pipe. It returns
  // early, without a window request or the window fit variables.
  if (program.kind == ClientKind::FreeRdp2X11) {
    FreeRdp2Command command = freeRdp2Command(program.path, args);
    plan.launch.argv = std::move(command.argv);
    plan.piped = std::move(command.input);
    plan.pipeFailure = "cannot hand the password to " + program.path;
    return plan;
  }
  plan.launch.window = windowRequest(args, program.kind);
  if (plan.launch.window) {
    for (const auto& variable : windowFitVariables(program.kind))
      plan.variables.push_back(variable);
  }
  // The argv stays unset here because it has to name the pipe's descriptor, which exists only once
  // pipedLaunch is called.
  plan.piped = common::handoverText(args);
  plan.pipeFailure = "cannot hand the argument list to " + program.path;
  return plan;
}

Launch pipedLaunch(const ClientPlan& plan, std::optional<int> fd) {
  Launch launch = plan.launch;
  // Without a descriptor the plan is already complete: FreeRDP 2 with no password to read.
  if (!fd) return launch;
  if (plan.program.kind == ClientKind::FreeRdp2X11) {
    launch.io.input = *fd;
  } else {
    // The number in argv and the inherited descriptor must be the same, or the client would look
    // for its list in the wrong place.
    launch.argv = freeRdp3Argv(plan.program.path, *fd);
    launch.io.inherited = *fd;
  }
  return launch;
}

std::optional<int> reportedStatus(ClientKind kind, const ClientExit& ending, const ClientLog& log) {
  auto status = hookStatus(kind, ending);
  // An absent status stays absent, so a log entry cannot bring back a hook that the signal ruled
  // out.
  if (status && kind == ClientKind::FreeRdp2X11) status = freeRdp2Status(*status, log.logonFailure);
  return status;
}

std::optional<std::string> reportLine(const std::string& program, const ClientExit& ending,
                                      std::optional<int> status) {
  // This asks whether the answer is known, not whether it is true; a known false still gives a
  // line, with the second ending below.
  if (!status || !ending.established) return std::nullopt;
  return program + " ended with " + std::to_string(ownStatus(ending.waitStatus)) +
         "; the report runs with status " + std::to_string(*status) +
         (*ending.established ? ", after an established session"
                              : ", no session having been established");
}

std::optional<HookCall> hookCall(const Outcome& outcome, const std::optional<std::string>& hook) {
  // A hook variable that is set but empty counts as no hook.
  if (!outcome.hook || !hook || hook->empty()) return std::nullopt;
  HookCall call{*hook, *outcome.hook, std::nullopt};
  if (outcome.established) {
    call.established = *outcome.established ? common::kEstablished : common::kNotEstablished;
  }
  return call;
}

std::string hookFailure(const std::string& path, int error) {
  return "cannot run the exit hook " + path + ": " + std::strerror(error);
}

int adapt(const std::vector<std::string>& argv, const AdapterOperations& system) {
  // The list holds the password: no core file of this process, nor of the
  // client, which inherits the limit.
  system.forbidDumps();
  const auto fd = argsFromDescriptor(argv);
  if (!fd) {
    system.printError(usageText());
    return 2;
  }
  // An exception leaves this value in place, so the hook still runs, with status 127, and the
  // adapter's own status is 1.
  Outcome ended = kFailedRun;
  try {
    ended = session(*fd, system);
  } catch (const std::exception& error) {
    system.complain(error.what());
  } catch (...) {
    system.complain("unexpected failure");
  }
  runHook(ended, system);
  return ended.own;
}

}  // namespace kestrune::client
