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

enum class Kind {
  Silent,
  Ended,
  Idle,
  LogonTimeout,
  TakenOver,
  Password,
  Failure,
  Locked,
  Starting,
  Code
};

struct Group {
  Kind kind;
  std::initializer_list<int> statuses;
};

constexpr Group kGroups[] = {
    {Kind::Silent, {0, 2, 11, 145}},
    {Kind::Ended, {1}},
    {Kind::Idle, {3}},
    {Kind::LogonTimeout, {4}},
    {Kind::TakenOver, {5}},
    {Kind::Password, {10, 132, 134, 148, 149, 152, 154, 155, 157}},
    {Kind::Failure, {131, 133, 139, 140, 141, 142, 143, 147, 150}},
    {Kind::Locked, {135}},
    {Kind::Starting, {160}},
};

Kind kindOf(std::int32_t status) {
  for (const Group& group : kGroups) {
    if (std::find(group.statuses.begin(), group.statuses.end(), status) != group.statuses.end()) {
      return group.kind;
    }
  }
  return Kind::Code;
}

// Replaces each "%@" or "%d" of `format`, in order, with the next value.
std::string fill(std::string_view format, std::initializer_list<std::string_view> values) {
  std::string out;
  auto value = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const bool placeholder =
        format[i] == '%' && i + 1 < format.size() && (format[i + 1] == '@' || format[i + 1] == 'd');
    if (placeholder && value != values.end()) {
      out.append(*value++);
      ++i;
    } else {
      out.push_back(format[i]);
    }
  }
  return out;
}

std::string failureMessage(bool longRun, std::string_view retry) {
  const char* format = longRun
                           ? "和远程电脑的连接断了（可能是网络不稳，或远程电脑在重启）。\n\n"
                             "请%@；一直连不上请联系客服。\n\n%@"
                           : "连不上远程电脑。\n\n可能是远程电脑正在开机或重启，或者这边网络不通。"
                             "请等一两分钟，再%@；一直连不上请联系客服。\n\n%@";
  return fill(format, {retry, base::kNetworkAdvice});
}

bool isSpace(char c) {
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
    value = std::max(value * 10 - (c - '0'), kMin - 1);
  }
  return static_cast<std::int32_t>(negative ? std::max(value, kMin) : std::min(-value, kMax));
}

double parseStart(std::string_view text) {
  const std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

bool isLongRun(const std::optional<std::string>& start, double now) {
  return start && now - parseStart(*start) > kShortRunLimit;
}

std::optional<std::string> exitMessage(std::int32_t status, bool longRun, bool fromFile) {
  const std::string_view retry = fromFile ? base::kFileRetryPhrase : base::kRetryPhrase;
  const auto retryMessage = [retry](const char* format) { return fill(format, {retry}); };
  switch (kindOf(status)) {
    case Kind::Silent:
      return std::nullopt;
    case Kind::Ended:
      return retryMessage("远程电脑那边结束了这次连接（比如正在重启）。\n\n等一两分钟，再%@。");
    case Kind::Idle:
      return retryMessage("很久没有操作，连接已自动断开。\n\n%@就能接着用。");
    case Kind::LogonTimeout:
      return retryMessage("登录等待太久，连接已断开。\n\n请%@。");
    case Kind::TakenOver:
      return retryMessage("这台远程电脑在别处被连上了，这里已自动断开。\n\n想在这里接着用，%@。");
    case Kind::Password:
      return retryMessage(
          "登录远程电脑失败（密码不对）。\n\n如果刚重置过密码或重装过系统，等一两分钟再%@；"
          "还不行请联系客服。");
    case Kind::Failure:
      return failureMessage(longRun, retry);
    case Kind::Locked:
      return "登录失败次数太多，账号被暂时锁住了。\n\n请 30 分钟后再试，或联系客服。";
    case Kind::Starting:
      return retryMessage("远程电脑正在开机。\n\n请等一两分钟，再%@。");
    case Kind::Code:
      break;
  }
  return fill("连接意外断开（代码 %d）。\n\n请%@；反复出现请联系客服，并告诉客服这个代码。",
              {std::to_string(status), retry});
}

void exitReport(std::string_view statusText) {
  const char* start = std::getenv(platform::kStartVariable);
  const bool longRun =
      isLongRun(start ? std::optional<std::string>(start) : std::nullopt, base::secondsSince1970());
  const char* session = std::getenv(platform::kSessionVariable);
  const bool fromFile = session != nullptr && std::string_view(session) == platform::kFileSession;
  const auto message = exitMessage(parseStatus(statusText), longRun, fromFile);
  if (!message) std::exit(0);
  base::alertAndQuit(*message);
}

}  // namespace kestrune::report
