// The sign-in dialog from the launcher's side: the alert program is started,
// the dialog written to it and its answer read back through pipes.
#include <cstdio>

#include "common/dialog.hpp"
#include "common/helper_messages.hpp"
#include "platform/dialog.hpp"
#include "platform/helper_env.hpp"
#include "platform/login.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/screen.hpp"

namespace kestrune::platform {
namespace {

// A user name and a password in their framing, with room to spare.
constexpr std::size_t kAnswerLimit = 64 * 1024;

LoginAnswer notShown(const LoginDialog& dialog) {
  std::fprintf(stderr, "%s\n%s\n", dialog.title.c_str(), dialog.body.c_str());
  std::fflush(stderr);
  return {};
}

}  // namespace

LoginAnswer askLogin(const LoginDialog& dialog) {
  if (!displayReachable()) return notShown(dialog);
  const auto program = besideExecutable(kAlertProgram);
  if (!program) return notShown(dialog);
  HelperRun run = runHelper(*program, {*program, kLoginMode}, helperEnvironment(Helper::Alert),
                            loginMessage(dialog), kAnswerLimit);
  if (!run.started) return {LoginOutcome::Failed, {}};
  const auto credentials = run.exitStatus == 0 && !run.outputCut ? credentialsFrom(run.output)
                                                                 : std::optional<Credentials>();
  const bool declined = run.exitStatus == kDismissed && run.output.empty();
  // The answer's bytes are not left in the buffer that read them.
  run.output.assign(run.output.size(), '\0');
  if (credentials) return {LoginOutcome::Answered, *credentials};
  // Anything but an answer or the user's no (a signal, another status,
  // output beside a failing status) is a dialog that failed.
  return {declined ? LoginOutcome::Declined : LoginOutcome::Failed, {}};
}

}  // namespace kestrune::platform
