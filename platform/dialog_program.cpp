// The dialog backend of the launcher: the bundle's alert program, which
// links the toolkit so that the launcher does not. The dialog reaches it
// through a pipe on its standard input, never on its command line.
#include "common/helper_messages.hpp"
#include "platform/dialog.hpp"
#include "platform/helper_env.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/screen.hpp"
#include "platform/shown_command_line.hpp"

namespace kestrune::platform {
namespace {

int programRun(const common::Dialog& dialog) {
  const auto program = besideExecutable(common::kAlertProgram);
  if (!program) return common::stderrDialogs.run(dialog);
  const HelperRun run =
      runHelper(*program, {*program, common::kAskMode}, helperEnvironment(Helper::Alert),
                common::dialogMessage(dialog), std::nullopt);
  if (!run.started) return common::stderrDialogs.run(dialog);
  const auto count = static_cast<int>(dialog.buttons.empty() ? 1 : dialog.buttons.size());
  return run.exitStatus && *run.exitStatus < count ? *run.exitStatus : -1;
}

}  // namespace

bool displayReachable() {
  return waylandScreens.reachable() || x11Screens.reachable();
}

const common::DialogBackend programDialogs{displayReachable, programRun};

void replaceWithFatalDialog(const common::Dialog& dialog) {
  if (!displayReachable()) return;
  const auto program = besideExecutable(common::kAlertProgram);
  if (!program) return;
  // The process keeps the launcher's command line after the mode, as it
  // did while the launcher showed its own alerts: it still reads as the run
  // that it ends, without the token of a link. The dialog itself goes
  // through the pipe.
  std::vector<std::string> argv{*program, common::kFatalMode, common::kRunMarker};
  const std::vector<std::string> run = withoutLinkQueries(ownCommandLine());
  argv.insert(argv.end(), run.begin(), run.end());
  replaceProcessFed(*program, argv, helperEnvironment(Helper::Alert),
                    common::dialogMessage(dialog));
}

}  // namespace kestrune::platform
