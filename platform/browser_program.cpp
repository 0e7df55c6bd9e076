/*
 * Feeds the address to the open program's standard input and waits for it.
 */
#include "platform/browser.hpp"
#include "platform/helper_env.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace kestrune::platform {

bool openInBrowser(const std::string& address) {
  const auto program = besideExecutable(kOpenProgram);
  if (!program) return false;
  const HelperRun run =
      runHelper(*program, {*program}, helperEnvironment(Helper::Open), address, std::nullopt);
  // An exitStatus without a value is unequal to 0: false.
  return run.started && run.exitStatus == 0;
}

}  // namespace kestrune::platform
