#include "platform/browser.hpp"
#include "platform/helper_env.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace kestrune::platform {

void openInBrowser(const std::string& address) {
  const auto program = besideExecutable(kOpenProgram);
  if (program)
    runHelper(*program, {*program}, helperEnvironment(Helper::Open), address, std::nullopt);
}

}  // namespace kestrune::platform
