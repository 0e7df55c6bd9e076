// The exit report: the status text is read as atoi reads it (clamped into 32
// bits), and every status gives exactly one message or, for a normal end,
// silence. The start time is read as atof reads it.
//
// Input: the status text; its first four bytes also serve as a status of
// their own, and the text as the value of KESTRUNE_START.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/texts.hpp"
#include "fuzz/property.hpp"
#include "report/exit_report.hpp"

namespace kestrune::fuzz {
namespace {

// The status as strtoll reads the text, clamped into 32 bits.
std::int32_t referenceStatus(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value < INT32_MIN) return INT32_MIN;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<std::int32_t>(value);
}

bool inList(std::int32_t status, std::initializer_list<int> list) {
  for (int s : list) {
    if (s == status) return true;
  }
  return false;
}

// How each message begins, by status, as the status table gives it.
std::string_view expectedOpening(std::int32_t status) {
  if (status == 1) return "远程电脑那边结束了这次连接";
  if (status == 3) return "很久没有操作，连接已自动断开。";
  if (status == 4) return "登录等待太久，连接已断开。";
  if (status == 5) return "这台远程电脑在别处被连上了";
  if (inList(status, {10, 132, 134, 148, 149, 152, 154, 155, 157}))
    return "登录远程电脑失败（密码不对）。";
  if (status == 135) return "登录失败次数太多，账号被暂时锁住了。";
  if (status == 146) return "无法验证远程电脑的身份";
  if (status == 160) return "远程电脑正在开机。";
  return "连接意外断开（代码 ";
}

bool isFailureGroup(std::int32_t status) {
  return inList(status, {131, 133, 139, 140, 141, 142, 143, 147, 150});
}

bool paragraphsWellFormed(const std::string& message) {
  if (message.empty() || message.front() == '\n' || message.back() == '\n') return false;
  if (message.find("\n\n\n") != std::string::npos) return false;
  for (std::size_t i = message.find('\n'); i != std::string::npos; i = message.find('\n', i + 2)) {
    if (message.compare(i, 2, "\n\n") != 0) return false;
  }
  return true;
}

void checkMessage(std::int32_t status) {
  const auto shortRun = report::exitMessage(status, false);
  const auto longRun = report::exitMessage(status, true);
  const bool silent = inList(status, {0, 2, 11, 145});
  require(!shortRun.has_value() == silent && !longRun.has_value() == silent,
          "silence exactly for statuses 0, 2, 11 and 145");
  if (silent) return;
  for (const std::string* message : {&*shortRun, &*longRun}) {
    require(message->find('%') == std::string::npos, "every placeholder is filled");
    require(paragraphsWellFormed(*message), "paragraphs are separated by one empty line");
    require((message->find(base::kRetryPhrase) != std::string::npos) == (status != 135),
            "every message but the locked-account one carries the retry phrase");
    require((message->find(base::kNetworkAdvice) != std::string::npos) == isFailureGroup(status),
            "only the connection-failure messages carry the network advice");
  }
  if (isFailureGroup(status)) {
    require(startsWith(*shortRun, "连不上远程电脑。"), "a short run could not connect");
    require(startsWith(*longRun, "和远程电脑的连接断了"), "a long run lost the connection");
    return;
  }
  require(*shortRun == *longRun, "only the connection-failure group depends on the run's length");
  require(startsWith(*shortRun, expectedOpening(status)), "the message of the status table");
  const bool coded = status < 0 || status > 160 || expectedOpening(status) == "连接意外断开（代码 ";
  if (coded) {
    require(startsWith(*shortRun, "连接意外断开（代码 " + std::to_string(status) + "）。"),
            "the code text shows the status as read");
  }
}

void checkStart(const std::string& text) {
  const double start = std::atof(text.c_str());
  for (double now : {0.0, 1.7e9, -1e300, 1e300}) {
    require(report::isLongRun(text, now) == (now - start > 30.0),
            "a run is long when more than 30 seconds passed since the start as atof reads it");
    require(!report::isLongRun(std::nullopt, now), "a run without a start time is short");
  }
}

}  // namespace
}  // namespace kestrune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace kestrune;
  const std::string whole = fuzz::textOf(data, size);
  // An environment variable holds no NUL: its text ends at the first one.
  const std::string text = whole.substr(0, whole.find('\0'));
  const std::int32_t status = report::parseStatus(whole);
  fuzz::require(status == fuzz::referenceStatus(whole), "the status reads as strtoll, clamped");
  fuzz::checkMessage(status);
  if (size >= 4) {
    std::int32_t raw;
    std::memcpy(&raw, data, sizeof raw);
    fuzz::checkMessage(raw);
  }
  fuzz::checkStart(text);
  return 0;
}
