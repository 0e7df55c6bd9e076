// The exit report as a whole process: run by the client's exit hook at the
// end of the road, and run directly with a handful of status texts (the full
// table is tested on the message function itself).
#include <gtest/gtest.h>

#include <cstdio>

#include "answered_file.hpp"
#include "expected_texts.hpp"
#include "harness.hpp"

namespace kestrune::harness {
namespace {

// One alert with the message and status 1, or a silent end with status 0.
void expectReport(const Outcome& run, const std::optional<std::string>& message) {
  if (message) {
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, headlessAlert(*message));
  } else {
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
  }
}

// ---- through the exit hook ---------------------------------------------------

struct HookCase {
  const char* status;  // what the client exits with
  std::optional<std::string> message;
};

void PrintTo(const HookCase& row, std::ostream* out) {
  *out << row.status;
}

class ThroughTheHook : public testing::TestWithParam<HookCase> {};

TEST_P(ThroughTheHook, TheClientsStatusIsReported) {
  if (const std::string reason = xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  Bundle bundle;
  const fs::path opened = bundle.root() / "office.rdp";
  writeFile(opened, computerFile());
  // The stand-in runs KESTRUNE_EXIT_HOOK with "--exited" and this status, in
  // the environment the launcher gave it: a run of a moment, so a short one.
  // The report's alert goes through the stand-in alert program, which writes
  // it to standard error in the headless form.
  const Outcome run =
      runAnswered(bundle, {opened.string()}, {{"KESTRUNE_STANDIN_EXIT", GetParam().status}});
  ASSERT_TRUE(bundle.clientRecord());
  expectReport(run, GetParam().message);
}

// The session came from a file: the report sends the user back to the file.
INSTANTIATE_TEST_SUITE_P(Table, ThroughTheHook,
                         testing::Values(HookCase{"131", expected::kFileShortRunFailure},
                                         HookCase{"5", expected::kFileTakenOver},
                                         HookCase{"0", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.status); });

// ---- run directly --------------------------------------------------------------

enum class Start { Unset, SecondsAgo31, SecondsAgo10, Letters };

struct DirectCase {
  const char* name;
  std::string status;
  Start start;
  std::optional<std::string> message;  // nothing: silent, exit status 0
  // KESTRUNE_ESTABLISHED, as the client sets it for the hook
  std::optional<std::string> established = std::nullopt;
};

void PrintTo(const DirectCase& row, std::ostream* out) {
  *out << row.name;
}

std::string secondsAgo(int seconds) {
  const double now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", now - seconds);
  return text;
}

class ExitReportRun : public testing::TestWithParam<DirectCase> {};

TEST_P(ExitReportRun, ShowsTheStatusMessageOrEndsSilently) {
  Bundle bundle;
  Env extra;
  switch (GetParam().start) {
    case Start::Unset:
      break;
    case Start::SecondsAgo31:
      extra["KESTRUNE_START"] = secondsAgo(31);
      break;
    case Start::SecondsAgo10:
      extra["KESTRUNE_START"] = secondsAgo(10);
      break;
    case Start::Letters:
      extra["KESTRUNE_START"] = "abc";
      break;
  }
  if (GetParam().established) extra["KESTRUNE_ESTABLISHED"] = *GetParam().established;
  const Outcome run = bundle.run({"--exited", GetParam().status}, extra);
  ASSERT_FALSE(run.timedOut);
  expectReport(run, GetParam().message);
  EXPECT_EQ(run.out, "");
  // The report writes nothing: no support folder, no settings file.
  EXPECT_FALSE(fs::exists(bundle.home() / "Library"));
  EXPECT_FALSE(bundle.clientRecord());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitReportRun,
    testing::Values(
        DirectCase{"Zero", "0", Start::Unset, std::nullopt},
        DirectCase{"Two", "2", Start::Unset, std::nullopt},
        DirectCase{"Eleven", "11", Start::SecondsAgo31, std::nullopt},
        DirectCase{"OneFortyFive", "145", Start::Unset, std::nullopt},
        DirectCase{"TakenOver", "5", Start::Unset, expected::kTakenOver},
        DirectCase{"Locked", "135", Start::SecondsAgo31, expected::kLocked},
        DirectCase{"FailureNoStart", "131", Start::Unset, expected::kShortRunFailure},
        DirectCase{"Failure31SecondsAgo", "131", Start::SecondsAgo31, expected::kLongRunFailure},
        DirectCase{"Failure10SecondsAgo", "131", Start::SecondsAgo10, expected::kShortRunFailure},
        DirectCase{"FailureStartLetters", "141", Start::Letters, expected::kLongRunFailure},
        // the client's word on the session before the run's length
        DirectCase{"BrokeSoonAfterASession", "131", Start::SecondsAgo10, expected::kLongRunFailure,
                   "1"},
        DirectCase{"NoSessionAfterLongRetries", "147", Start::SecondsAgo31,
                   expected::kShortRunFailure, "0"},
        DirectCase{"ChangedCertificate", "146", Start::SecondsAgo31, expected::kUnverified, "0"},
        DirectCase{"AboveTheTable", "161", Start::Unset, expected::codeText("161")},
        DirectCase{"Negative", "-1", Start::Unset, expected::codeText("-1")},
        DirectCase{"LeadingZeros", "007", Start::Unset, expected::codeText("7")},
        DirectCase{"LeadingSpace", " 5", Start::Unset, expected::kTakenOver},
        DirectCase{"TrailingLetters", "5abc", Start::Unset, expected::kTakenOver},
        DirectCase{"Empty", "", Start::Unset, std::nullopt},
        DirectCase{"Letters", "abc", Start::Unset, std::nullopt},
        DirectCase{"Beyond32Bits", "99999999999", Start::Unset, expected::codeText("2147483647")},
        DirectCase{"Below32Bits", "-99999999999", Start::Unset, expected::codeText("-2147483648")}),
    [](const auto& info) { return std::string(info.param.name); });

// Which session the report follows: only "file" names a file's session.
TEST(ExitReportSession, TheFileSessionsTextsOnlyAfterAFileSession) {
  const std::pair<std::string, std::string> rows[] = {
      {"file", expected::kFileTakenOver},
      {"FILE", expected::kTakenOver},
      {"link", expected::kTakenOver},
      {"", expected::kTakenOver},
  };
  for (const auto& [session, message] : rows) {
    SCOPED_TRACE("KESTRUNE_SESSION=" + session);
    Bundle bundle;
    const Outcome run = bundle.run({"--exited", "5"}, {{"KESTRUNE_SESSION", session}});
    expectReport(run, message);
  }
}

}  // namespace
}  // namespace kestrune::harness
