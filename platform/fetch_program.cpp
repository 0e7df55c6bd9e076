#include "platform/fetch.hpp"
#include "platform/helper_env.hpp"
#include "platform/helper_messages.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace kestrune::platform {
namespace {

// The fetch program gives up on a body larger than 16 MiB; anything longer
// than that and its framing is no answer of its.
constexpr std::size_t kAnswerLimit = 16 * 1024 * 1024 + 64;

}  // namespace

HttpAnswer postJsonInFetchProgram(const HttpRequest& request) {
  const HttpAnswer failed{true, std::nullopt, 0};
  const auto program = besideExecutable(kFetchProgram);
  if (!program) return failed;
  HelperRun run = runHelper(*program, {*program}, helperEnvironment(Helper::Fetch),
                            requestMessage(request), kAnswerLimit);
  if (!run.started || run.exitStatus != 0 || run.outputCut) return failed;
  return answerFrom(std::move(run.output)).value_or(failed);
}

}  // namespace kestrune::platform
