// The launcher's pure parts, in process: what each costs per call.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "connect/details.hpp"
#include "connect/link.hpp"
#include "connect/redeem.hpp"
#include "launch/client_env.hpp"
#include "launch/fixed_args.hpp"
#include "launch/handover.hpp"
#include "report/exit_report.hpp"

namespace {

using namespace kestrune;

// The link is built before the loop, so only the parsing is timed. DoNotOptimize keeps the
// compiler from dropping a call whose result goes unused.
void TokenFromLink(benchmark::State& state) {
  const std::string link =
      "kestrune://connect?src=web&t=" + std::string(static_cast<std::size_t>(state.range(0)), 'A') +
      "&lang=zh";
  for (auto _ : state) benchmark::DoNotOptimize(connect::tokenFromLink(link));
}
BENCHMARK(TokenFromLink)->Arg(16)->Arg(64)->Arg(200);

void JudgeAnswerAndCheckDetails(benchmark::State& state) {
  const common::HttpAnswer answer{
      false,
      R"({"host":"rdp-17.kestrune.example","username":"user_1742","password":"p4ss w0rd!",)"
      R"("port":3389,"name":"办公室电脑"})",
      200};
  for (auto _ : state) {
    const auto verdict = connect::judgeAnswer(answer);
    // std::get throws when the verdict holds no JSON, so a change that makes this answer count as
    // refused stops the benchmark instead of timing another path.
    benchmark::DoNotOptimize(connect::checkDetails(std::get<nlohmann::json>(verdict)));
  }
}
BENCHMARK(JudgeAnswerAndCheckDetails);

void UpdatedSettings(benchmark::State& state) {
  // Argument 0 measures the case with no current settings, argument 1 the case with an existing
  // JSON object.
  const std::optional<std::string> current =
      state.range(0) == 0
          ? std::nullopt
          : std::optional<std::string>(R"({"Theme":"dark","UseLocalMouseScrollDirection":false,)"
                                       R"("SDL_ConnectionDialog":true,"Recent":["a","b","c"]})");
  for (auto _ : state) benchmark::DoNotOptimize(launch::updatedSettings(current));
}
BENCHMARK(UpdatedSettings)->Arg(0)->Arg(1);

void HandoverTextOfFixedArgs(benchmark::State& state) {
  const std::string transfer = "/home/user/Downloads/远程电脑传文件";
  for (auto _ : state) {
    // The list is rebuilt in each pass because the insert below grows it. Its construction and
    // fixedArgsFor are therefore timed along with handoverText.
    std::vector<std::string> args{"/v:rdp-17.kestrune.example:3389", "/u:user_1742",
                                  "/p:p4ss w0rd!", "/title:远程电脑 - 办公室电脑"};
    const auto fixed = launch::fixedArgsFor(800, transfer);
    args.insert(args.end(), fixed.begin(), fixed.end());
    benchmark::DoNotOptimize(launch::handoverText(args));
  }
}
BENCHMARK(HandoverTextOfFixedArgs);

void ExitMessage(benchmark::State& state) {
  const std::vector<std::int32_t> statuses{0, 1, 2, 11, 131, 132, 147, 255, 1000, -1};
  for (auto _ : state) {
    for (const std::int32_t status : statuses) {
      // Even statuses pass true and odd ones false; -1 % 2 is -1 in C++, so -1 passes false.
      benchmark::DoNotOptimize(report::exitMessage(status, status % 2 == 0));
    }
  }
  // One iteration covers all ten statuses, so 1000 iterations count as 10000 items and the rate is
  // per message.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(statuses.size()));
}
BENCHMARK(ExitMessage);

}  // namespace

BENCHMARK_MAIN();
