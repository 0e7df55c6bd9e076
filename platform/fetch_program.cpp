/*
 * Sends the request through the fetch program and turns a missing program, a failed run or
 * unreadable output into one transport error.
 */
#include "common/helper_messages.hpp"
#include "platform/fetch.hpp"
#include "platform/helper_env.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace kestrune::platform {

common::HttpAnswer postJsonInFetchProgram(const common::HttpRequest& request) {
  const common::HttpAnswer failed{true, std::nullopt, 0};
  const auto program = besideExecutable(kFetchProgram);
  if (!program) return failed;
  HelperRun run = runHelper(*program, {*program}, helperEnvironment(Helper::Fetch),
                            common::requestMessage(request), common::kAnswerMessageLimit);
  // Output cut at the limit is refused even after exit status 0.
  if (!run.started || run.exitStatus != 0 || run.outputCut) return failed;
  return common::answerFrom(std::move(run.output)).value_or(failed);
}

}  // namespace kestrune::platform
