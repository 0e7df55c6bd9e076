// The fetch program's limits, seen from outside: it is handed a request
// with short limits, as only tests ask for, and runs it against the API
// double. The launcher's own limits (15 s, 15 s, 60 s) are checked where it
// builds its request and, for the stall, on a whole run.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "common/helper_messages.hpp"
#include "connect_support.hpp"
#include "platform/helper_env.hpp"
#include "platform/process.hpp"

namespace kestrune::connect_test {
namespace {

using common::HttpAnswer;
using common::HttpLimits;
using common::HttpRequest;
using common::kHelperBodyLimit;
using harness::ApiServer;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

struct Exchange {
  std::optional<HttpAnswer> answer;  // nothing when the program failed or answered nonsense
  steady_clock::duration took{};
};

Exchange exchange(const ApiServer& api, const HttpLimits& limits) {
  const HttpRequest request{api.base() + "/api/connect/redeem", "application/json",
                            R"({"token":"abcdefghijklmnop"})", limits};
  const auto start = steady_clock::now();
  platform::HelperRun run =
      platform::runHelper(KESTRUNE_FETCH_PROGRAM, {KESTRUNE_FETCH_PROGRAM},
                          platform::helperEnvironment(platform::Helper::Fetch),
                          common::requestMessage(request), common::kAnswerMessageLimit);
  Exchange result;
  result.took = steady_clock::now() - start;
  if (run.started && run.exitStatus == 0 && !run.outputCut) {
    result.answer = common::answerFrom(std::move(run.output));
  }
  return result;
}

struct Limited {
  const char* name;
  std::vector<std::string> server;  // the API double's options
  HttpLimits limits;
  bool failed;  // the transport gave up
  milliseconds atLeast;
  milliseconds atMost;
};

void PrintTo(const Limited& row, std::ostream* out) {
  *out << row.name;
}

class FetchLimits : public ::testing::TestWithParam<Limited> {};

TEST_P(FetchLimits, EndTheExchangeWhenTheyAreReached) {
  const Limited& row = GetParam();
  ApiServer api(row.server);
  const Exchange done = exchange(api, row.limits);
  ASSERT_TRUE(done.answer) << "the fetch program gave no answer";
  EXPECT_EQ(done.answer->failed, row.failed);
  if (!row.failed) {
    EXPECT_EQ(done.answer->status, 200);
  }
  EXPECT_GE(done.took, row.atLeast);
  EXPECT_LE(done.took, row.atMost);
}

const std::string kDetails = R"({"host":"127.0.0.2"})";

INSTANTIATE_TEST_SUITE_P(Table, FetchLimits,
                         ::testing::Values(
                             // Silence after the request: the no-progress limit, not sooner.
                             Limited{"StallEndsAtTheNoProgressLimit",
                                     {"--stall"},
                                     {seconds(15), milliseconds(1500), seconds(60)},
                                     true,
                                     milliseconds(1400),
                                     milliseconds(3500)},
                             // The headers, then a byte every 4 s: the limit counts from the
                             // headers.
                             Limited{"TrickleSlowerThanTheLimitEndsAtIt",
                                     {"--trickle", "4"},
                                     {seconds(15), milliseconds(1500), seconds(60)},
                                     true,
                                     milliseconds(1400),
                                     milliseconds(3500)},
                             // A byte every 0.3 s is progress; the overall limit ends it.
                             Limited{"SteadyTrickleEndsAtTheOverallLimit",
                                     {"--trickle", "0.3"},
                                     {seconds(15), seconds(1), milliseconds(2500)},
                                     true,
                                     milliseconds(2400),
                                     milliseconds(4000)},
                             // Header bytes are progress before a header line is whole: 8 bytes,
                             // one every 0.4 s, under a 1 s limit still connect.
                             Limited{"SlowHeadersAreProgress",
                                     {"--slow-head", "0.4", "8", "--body", kDetails},
                                     {seconds(15), seconds(1), seconds(60)},
                                     false,
                                     milliseconds(3000),
                                     milliseconds(6000)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program holds no body past the helpers' limit: one of the limit's
// size comes whole, one byte more ends the exchange as failed.
TEST(FetchBody, IsCutOffPastTheLimit) {
  for (const std::size_t size : {kHelperBodyLimit, kHelperBodyLimit + 1}) {
    SCOPED_TRACE(size);
    harness::TempDir dir;
    const fs::path body = dir.path() / "body";
    harness::writeFile(body, std::string(size, 'x'));
    ApiServer api({"--body-file", body.string()});
    const Exchange done = exchange(api, HttpLimits{});
    ASSERT_TRUE(done.answer) << "the fetch program gave no answer";
    if (size <= kHelperBodyLimit) {
      ASSERT_FALSE(done.answer->failed);
      ASSERT_TRUE(done.answer->body);
      EXPECT_EQ(done.answer->body->size(), size);
    } else {
      EXPECT_TRUE(done.answer->failed);
    }
  }
}

}  // namespace
}  // namespace kestrune::connect_test
