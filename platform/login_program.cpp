// The sign-in dialog from the launcher's side: the alert program is started,
// the dialog written to it and its answer read back through pipes.
#include <utility>

#include "common/dialog_types.hpp"
#include "common/helper_messages.hpp"
#include "platform/dialog.hpp"
#include "platform/helper_env.hpp"
#include "platform/login.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace kestrune::platform {
namespace {

// A user name and a password in their framing, with room to spare.
constexpr std::size_t kAnswerLimit = 64 * 1024;

common::LoginAnswer notShown(const common::LoginDialog& dialog) {
  common::printDialog(dialog.title, dialog.body);
  return {};
}

}  // namespace

common::LoginAnswer askLogin(const common::LoginDialog& dialog) {
  if (!displayReachable()) return notShown(dialog);
  const auto program = besideExecutable(common::kAlertProgram);
  if (!program) return notShown(dialog);
  HelperRun run =
      runHelper(*program, {*program, common::kLoginMode}, helperEnvironment(Helper::Alert),
                common::loginMessage(dialog), kAnswerLimit);
  if (!run.started) return {common::LoginOutcome::Failed, {}};
  auto credentials = run.exitStatus == 0 && !run.outputCut
                               ? common::credentialsFrom(run.output)
                               : std::optional<common::Credentials>();
  const bool declined = run.exitStatus == common::kDismissed && run.output.empty();
  // The buffer that read the answer is cleared, and the credentials taken
  // from it move on to the caller without another copy.
  run.output.assign(run.output.size(), '\0');
  if (credentials) return {common::LoginOutcome::Answered, std::move(*credentials)};
  // Anything but an answer or the user's no (a signal, another status,
  // output beside a failing status) is a dialog that failed.
  return {declined ? common::LoginOutcome::Declined : common::LoginOutcome::Failed, {}};
}

}  // namespace kestrune::platform
