/*
 * Turns the client's exit status into an alert or a silent end. The status text is parsed, its
 * number is looked up in a table of groups, and the group picks the message. Whether a session had
 * been established and whether it came from a connection file only change the wording. The parsing
 * and wording functions take everything as arguments; the environment and the clock are read only
 * on the way in, by exitReport.
 */
#include "report/exit_report.hpp"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "base/alert.hpp"
#include "base/clock.hpp"
#include "base/texts.hpp"
#include "common/client_contract.hpp"

namespace kestrune::report {
namespace {

constexpr double kShortRunLimit = 30.0;

enum class ReportKind {
  Silent,
  Ended,
  Idle,
  LogonTimeout,
  TakenOver,
  Password,
  Failure,
  Locked,
  Starting,
  Unverified,
  Code
};

struct Group {
  ReportKind kind;
  std::initializer_list<int> statuses;
};

// The search stops at the first group that lists a status, so a number entered twice would take
// the earlier group's message. A status in no group, a negative one for instance, is reported by
// its number.
constexpr Group kGroups[] = {
    {ReportKind::Silent, {0, 2, 11, 145}},
    {ReportKind::Ended, {1}},
    {ReportKind::Idle, {3}},
    {ReportKind::LogonTimeout, {4}},
    {ReportKind::TakenOver, {5}},
    {ReportKind::Password, {10, 132, 134, 148, 149, 152, 154, 155, 157}},
    {ReportKind::Failure, {131, 133, 139, 140, 141, 142, 143, 147, 150}},
    {ReportKind::Locked, {135}},
    {ReportKind::Starting, {160}},
    {ReportKind::Unverified, {common::kCertificateRefusedStatus}},
};

ReportKind kindOf(std::int32_t status) {
  for (const Group& group : kGroups) {
    if (std::find(group.statuses.begin(), group.statuses.end(), status) != group.statuses.end()) {
      return group.kind;
    }
  }
  return ReportKind::Code;
}

std::string failureMessage(bool broke, std::string_view retry) {
  const base::TextPieces& text = broke ? base::kLongRunFailureReport : base::kShortRunFailureReport;
  return base::fillIn(text, retry) + base::kNetworkAdvice;
}

std::string codeMessage(std::int32_t status, std::string_view retry) {
  return base::fillIn(base::kCodeReport, std::to_string(status)).append(retry) +
         base::kCodeReportEnd;
}

bool isSpace(char c) {
  // The range from tab to carriage return is the codes 9 to 13, the white space of the C locale
  // whatever locale is set.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::int32_t parseStatus(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Accumulated as a negative number, which reaches the 32-bit minimum.
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // The floor one below the minimum keeps the product within 64 bits however many digits follow.
    // "99999999999" stays at -2147483649, which still shows the overflow, and is returned as
    // 2147483647.
    value = std::max(value * 10 - (c - '0'), kMin - 1);
  }
  return static_cast<std::int32_t>(negative ? std::max(value, kMin) : std::min(-value, kMax));
}

double parseStart(std::string_view text) {
  // strtod needs a terminating NUL, which a string_view does not promise.
  const std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

bool isLongRun(const std::optional<std::string>& start, double now) {
  // Exactly 30 seconds still counts as a short run.
  return start && now - parseStart(*start) > kShortRunLimit;
}

bool sessionBroke(const std::optional<std::string>& established,
                  const std::optional<std::string>& start, double now) {
  // An unset variable equals neither word, and neither does an unknown text; both leave the
  // decision to the length of the run.
  if (established == common::kEstablished) return true;
  if (established == common::kNotEstablished) return false;
  return isLongRun(start, now);
}

std::optional<std::string> exitMessage(std::int32_t status, bool broke, bool fromFile) {
  const std::string_view retry = fromFile ? base::kFileRetryPhrase : base::kRetryPhrase;
  const auto retryMessage = [retry](const base::TextPieces& text) {
    return base::fillIn(text, retry);
  };
  switch (kindOf(status)) {
    case ReportKind::Silent:
      return std::nullopt;
    case ReportKind::Ended:
      return retryMessage(base::kEndedReport);
    case ReportKind::Idle:
      return retryMessage(base::kIdleReport);
    case ReportKind::LogonTimeout:
      return retryMessage(base::kLogonTimeoutReport);
    case ReportKind::TakenOver:
      return retryMessage(base::kTakenOverReport);
    case ReportKind::Password:
      return retryMessage(base::kPasswordReport);
    case ReportKind::Failure:
      return failureMessage(broke, retry);
    case ReportKind::Locked:
      return base::kLockedReport;
    case ReportKind::Starting:
      return retryMessage(base::kStartingReport);
    case ReportKind::Unverified:
      return retryMessage(base::kUnverifiedReport);
    case ReportKind::Code:
      // Without a default label, a compiler that checks enum switches can point out a new kind
      // that has no case.
      break;
  }
  return codeMessage(status, retry);
}

namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

void exitReport(std::string_view statusText) {
  const bool broke = sessionBroke(variable(common::kEstablishedVariable),
                                  variable(common::kStartVariable), base::secondsSince1970());
  const char* session = std::getenv(common::kSessionVariable);
  // The null test comes first because a string_view must not be built from a null pointer.
  const bool fromFile = session != nullptr && std::string_view(session) == common::kFileSession;
  const auto message = exitMessage(parseStatus(statusText), broke, fromFile);
  // std::exit does not return, so the message is dereferenced only when there is one.
  if (!message) std::exit(0);
  base::alertAndQuit(*message);
}

}  // namespace kestrune::report
