// The exit report: reading the status and the start time, and the message
// for every status.
#include "report/exit_report.hpp"
#include "tests/process/expected_texts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::report {
namespace {

// Checks the steps from an exit status to the message shown: parseStatus reads the status text,
// isLongRun or sessionBroke judges the run, and exitMessage picks a text from the status and that
// judgement. The constant table kOwnMessages ties the message tests together: one walks its rows,
// another walks 0 to 160 and skips them, and expectedFileMessage looks statuses up in it and maps
// the text through kFileForms. The closing test runs status text and start time through to the
// message.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(ParseStatus, ReadsLikeAtoiClampedTo32Bits) {
  struct Row {
    std::string text;
    std::int32_t status;
  };
  // Leading white space is skipped, one sign is taken, and digits are read up to the first other
  // character, so "0x1F" stops at x and gives 0. Text with no number also gives 0, the same as a
  // real "0". Clamping goes by value, not by digit count: the last row is far longer than a 32-bit
  // number yet reads as 42.
  const std::vector<Row> rows = {
      {"5", 5},
      {" 5", 5},
      {"\t\n 5", 5},
      {"5abc", 5},
      {"5 6", 5},
      {"007", 7},
      {"-1", -1},
      {"+7", 7},
      {"-0", 0},
      {"160", 160},
      {"", 0},
      {"abc", 0},
      {" ", 0},
      {"-", 0},
      {"+", 0},
      {"+-5", 0},
      {"--5", 0},
      {"a5", 0},
      {"0x1F", 0},
      {"2147483647", kMax},
      {"2147483648", kMax},
      {"99999999999999999999999999", kMax},
      {"-2147483648", kMin},
      {"-2147483649", kMin},
      {"-99999999999999999999999999", kMin},
      {"00000000000000000000000042", 42},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("[" + row.text + "]");
    EXPECT_EQ(parseStatus(row.text), row.status);
  }
}

TEST(ParseStart, ReadsLikeAtof) {
  struct Row {
    std::string text;
    double value;
  };
  // As with the status, trailing text is ignored and text with no number gives 0. A start of 0
  // lies far in the past, which is why isLongRun calls such a run long.
  const std::vector<Row> rows = {
      {"1700000000", 1700000000.0},
      {" 1700000000", 1700000000.0},
      {"1700000000.5", 1700000000.5},
      {"12.5x", 12.5},
      {"1e3", 1000.0},
      {"-5", -5.0},
      {"", 0.0},
      {"abc", 0.0},
      {"x12", 0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("[" + row.text + "]");
    // Allows for a difference of a few units in the last place, not for a visible error.
    EXPECT_DOUBLE_EQ(parseStart(row.text), row.value);
  }
}

TEST(IsLongRun, LongOnlyWhenMoreThanThirtySecondsHavePassed) {
  // The time is passed in rather than read from a clock, so the rows give the same result whenever
  // they run. With this value the boundary start is 1700000070.
  const double now = 1700000100.0;
  struct Row {
    std::optional<std::string> start;
    bool longRun;
  };
  // A missing start means a short run, but an empty one reads as 0 and means a long run, so the
  // two must not be merged. The comparison is strict: 1700000069.9 is 30.1 seconds ago and long,
  // 1700000070 is not. Any comparison with NaN is false, hence short.
  const std::vector<Row> rows = {
      {std::nullopt, false},
      {"1700000069", true},   // 31 seconds ago
      {"1700000090", false},  // 10 seconds ago
      {"1700000070", false},  // exactly 30 seconds
      {"1700000069.9", true},
      {"1700000100", false},
      {"1700000200", false},  // in the future: a negative difference
      {"abc", true},          // reads as 0
      {"", true},
      {"nan", false},  // a difference that is not a number
      {"inf", false},  // minus infinity
      {"-inf", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.start.value_or("<unset>"));
    EXPECT_EQ(isLongRun(row.start, now), row.longRun);
  }
  EXPECT_FALSE(isLongRun("1700000000", 1700000030.0));
  // A double near 1.7e9 still resolves steps well below a microsecond, so the extra 0.001 is not
  // rounded away.
  EXPECT_TRUE(isLongRun("1700000000", 1700000030.001));
}

using harness::expected::codeText;
using harness::expected::kEnded;
using harness::expected::kIdle;
using harness::expected::kLocked;
using harness::expected::kLogonTimeout;
using harness::expected::kLongRunFailure;
using harness::expected::kShortRunFailure;
using harness::expected::kStarting;
using harness::expected::kTakenOver;
using harness::expected::kUnverified;

using harness::expected::kPasswordFailure;

// Every status with a message other than its code, short run and long.
struct OwnMessage {
  std::int32_t status;
  // Silence needs a row of its own: a status without a row is expected to show its code instead.
  std::optional<std::string> shortRun;  // nothing: silent
  std::optional<std::string> longRun;
};

// Keep one row for each status, because the lookup in expectedFileMessage stops at the first
// match. The two columns differ only in the rows that pair kShortRunFailure with kLongRunFailure;
// elsewhere the run's length must make no difference.
const std::vector<OwnMessage> kOwnMessages = {
    {0, std::nullopt, std::nullopt},
    {1, kEnded, kEnded},
    {2, std::nullopt, std::nullopt},
    {3, kIdle, kIdle},
    {4, kLogonTimeout, kLogonTimeout},
    {5, kTakenOver, kTakenOver},
    {10, kPasswordFailure, kPasswordFailure},
    {11, std::nullopt, std::nullopt},
    {131, kShortRunFailure, kLongRunFailure},
    {132, kPasswordFailure, kPasswordFailure},
    {133, kShortRunFailure, kLongRunFailure},
    {134, kPasswordFailure, kPasswordFailure},
    {135, kLocked, kLocked},
    {139, kShortRunFailure, kLongRunFailure},
    {140, kShortRunFailure, kLongRunFailure},
    {141, kShortRunFailure, kLongRunFailure},
    {142, kShortRunFailure, kLongRunFailure},
    {143, kShortRunFailure, kLongRunFailure},
    {145, std::nullopt, std::nullopt},
    // the client refused a changed certificate
    {146, kUnverified, kUnverified},
    {147, kShortRunFailure, kLongRunFailure},
    {148, kPasswordFailure, kPasswordFailure},
    {149, kPasswordFailure, kPasswordFailure},
    {150, kShortRunFailure, kLongRunFailure},
    {152, kPasswordFailure, kPasswordFailure},
    {154, kPasswordFailure, kPasswordFailure},
    {155, kPasswordFailure, kPasswordFailure},
    {157, kPasswordFailure, kPasswordFailure},
    {160, kStarting, kStarting},
};

TEST(ExitMessage, StatusesWithAMessageOfTheirOwn) {
  for (const OwnMessage& row : kOwnMessages) {
    SCOPED_TRACE("status " + std::to_string(row.status));
    // The third argument keeps its default here, which selects the website texts. The file session
    // test passes true instead.
    EXPECT_EQ(exitMessage(row.status, false), row.shortRun);
    EXPECT_EQ(exitMessage(row.status, true), row.longRun);
  }
}

TEST(ExitMessage, EveryOtherStatusUpTo160ShowsItsCode) {
  // Walking the whole range catches a status that gains a text in exitMessage but no row in the
  // table. Status 6, for one, has no row, so both run lengths must give the code text for "6".
  for (std::int32_t status = 0; status <= 160; ++status) {
    const bool own = std::any_of(kOwnMessages.begin(), kOwnMessages.end(),
                                 [status](const OwnMessage& row) { return row.status == status; });
    if (own) continue;
    SCOPED_TRACE("status " + std::to_string(status));
    EXPECT_EQ(exitMessage(status, false), codeText(std::to_string(status)));
    EXPECT_EQ(exitMessage(status, true), codeText(std::to_string(status)));
  }
}

// After a file's session: the same table, each text sending the user to the
// file instead of the website.
const std::vector<std::pair<std::string, std::string>> kFileForms = {
    {kEnded, harness::expected::kFileEnded},
    {kIdle, harness::expected::kFileIdle},
    {kLogonTimeout, harness::expected::kFileLogonTimeout},
    {kTakenOver, harness::expected::kFileTakenOver},
    {kPasswordFailure, harness::expected::kFilePasswordFailure},
    {kShortRunFailure, harness::expected::kFileShortRunFailure},
    {kLongRunFailure, harness::expected::kFileLongRunFailure},
    {kLocked, kLocked},
    {kStarting, harness::expected::kFileStarting},
    {kUnverified, harness::expected::kFileUnverified},
};

// Works out the expected file text from the website table rather than from a second table of
// statuses. Status 131 after a long run finds kLongRunFailure and maps to kFileLongRunFailure; 135
// maps to kLocked unchanged, and 6 has no row and gives the file form of the code text.
std::optional<std::string> expectedFileMessage(std::int32_t status, bool longRun) {
  const auto own = std::find_if(kOwnMessages.begin(), kOwnMessages.end(),
                                [status](const OwnMessage& row) { return row.status == status; });
  if (own == kOwnMessages.end()) return harness::expected::fileCodeText(std::to_string(status));
  const std::optional<std::string>& website = longRun ? own->longRun : own->shortRun;
  // A silent status stays silent after a file session too, so there is no text to map.
  if (!website) return std::nullopt;
  // The search goes by the text itself, so the website texts in kFileForms must differ from each
  // other; of two equal ones, only the first would be found.
  const auto form = std::find_if(kFileForms.begin(), kFileForms.end(),
                                 [&website](const auto& pair) { return pair.first == *website; });
  // Reports a website text that has no file form. An ASSERT cannot stand here, because it returns
  // nothing from a function that must return a value. The test therefore goes on, and the next
  // line has to check for the end again before reading form.
  EXPECT_NE(form, kFileForms.end()) << *website;
  return form == kFileForms.end() ? std::nullopt : std::optional<std::string>(form->second);
}

TEST(ExitMessage, AfterAFileSessionNoTextSendsTheUserToTheWebsite) {
  // The range goes past both ends of the table, so negative statuses and those above 160 are
  // checked for the file form of the code text as well.
  for (std::int32_t status = -20; status <= 200; ++status) {
    for (const bool longRun : {false, true}) {
      SCOPED_TRACE("status " + std::to_string(status) + (longRun ? " long" : " short"));
      const auto message = exitMessage(status, longRun, true);
      EXPECT_EQ(message, expectedFileMessage(status, longRun));
      if (message) {
        // This check does not lean on the expected texts: if a file text itself held the Chinese
        // word for website, the comparison above could pass and this one would still fail.
        EXPECT_EQ(message->find("网站"), std::string::npos);
      }
    }
  }
}

TEST(ExitMessage, StatusesOutsideTheTableShowTheirCode) {
  struct Row {
    std::int32_t status;
    const char* shown;
  };
  // The status is shown as the full signed number. 256 must not wrap to 0, which is silent, and
  // -131 must not be taken for 131, which has a text. kMin has no positive counterpart in 32 bits,
  // so printing it by negating first would overflow.
  const std::vector<Row> rows = {
      {161, "161"},
      {-1, "-1"},
      {7, "7"},
      {255, "255"},
      {256, "256"},
      {-131, "-131"},
      {kMax, "2147483647"},
      {kMin, "-2147483648"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    for (const bool longRun : {false, true}) {
      EXPECT_EQ(exitMessage(row.status, longRun), codeText(row.shown));
    }
  }
}

// A failed connection reads as a broken session when the client says a
// session was established, as one that never came about when it says none
// was, whatever the time; the run's length decides only when it says
// nothing.
TEST(SessionBroke, TheClientsWordBeforeTheRunsLength) {
  const double now = 1700000100.0;
  struct Row {
    std::optional<std::string> established;
    std::optional<std::string> start;
    bool broke;
  };
  // Only the exact words "1" and "0" decide. The row "0" with start "abc" shows the order: the
  // start reads as 0 and would make a long run, yet the result is false. "01" is not read as the
  // number 1, so the 10 second run decides and gives false. With neither value set, the result is
  // false.
  const std::vector<Row> rows = {
      {"1", "1700000095", true},  // broke 5 s after the launch
      {"1", std::nullopt, true},
      {"0", "1700000000", false},  // 100 s of reconnects to a server never reached
      {"0", "abc", false},
      {std::nullopt, "1700000069", true},
      {std::nullopt, "1700000090", false},
      {std::nullopt, std::nullopt, false},
      // any other word is no word
      {"", "1700000069", true},
      {"yes", "1700000090", false},
      {"01", "1700000090", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.established.value_or("<unset>") + " " + row.start.value_or("<unset>"));
    EXPECT_EQ(sessionBroke(row.established, row.start, now), row.broke);
  }
}

TEST(ExitMessage, StatusTextToMessage) {
  struct Row {
    const char* text;
    std::optional<std::string> start;
    std::optional<std::string> message;
  };
  const double now = 1700000100.0;
  // The code shown is the parsed number, not the text given: "007" shows 7, and "99999999999"
  // shows the clamped 2147483647. Empty or unreadable text reads as 0 and so stays silent. For
  // "141" with start "abc", the start reads as 0, the run counts as long, and the long-run text is
  // expected.
  const std::vector<Row> rows = {
      {"0", std::nullopt, std::nullopt},
      {"2", std::nullopt, std::nullopt},
      {"11", std::nullopt, std::nullopt},
      {"145", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
      {"5", std::nullopt, kTakenOver},
      {" 5", std::nullopt, kTakenOver},
      {"5abc", std::nullopt, kTakenOver},
      {"135", std::nullopt, kLocked},
      {"131", std::nullopt, kShortRunFailure},
      {"131", "1700000069", kLongRunFailure},
      {"131", "1700000090", kShortRunFailure},
      {"141", "abc", kLongRunFailure},
      {"161", std::nullopt, codeText("161")},
      {"-1", std::nullopt, codeText("-1")},
      {"007", std::nullopt, codeText("7")},
      {"99999999999", std::nullopt, codeText("2147483647")},
      {"-99999999999", std::nullopt, codeText("-2147483648")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("[") + row.text + "] start " + row.start.value_or("<unset>"));
    // A start left unset counts as a short run, so rows without one expect the short-run text
    // wherever the two differ.
    EXPECT_EQ(exitMessage(parseStatus(row.text), isLongRun(row.start, now)), row.message);
  }
}

}  // namespace
}  // namespace kestrune::report
