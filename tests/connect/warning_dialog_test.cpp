// The network warning as a real window on an Xvfb server of the test's own,
// answered with the keyboard through xdotool. The route runs through a veth end named utun3 in
// a network namespace of the test's own, where the X server runs too.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>
#include <ostream>

#include <chrono>
#include <future>
#include <sstream>
#include <thread>

#include "connect_support.hpp"
#include "tests/dialog/private_display.hpp"

namespace kestrune::connect_test {
namespace {

using harness::ApiServer;
using namespace std::chrono_literals;

constexpr const char* kXdotool = "/usr/bin/xdotool";

std::string xdotool(const std::string& display, const std::vector<std::string>& args) {
  return harness::runProgram(kXdotool, args, {{"DISPLAY", display}, {"PATH", "/usr/bin:/bin"}}, 10s)
      .out;
}

// The launcher's windows whose UTF-8 title is exactly `title`.
std::vector<std::string> windowsTitled(const std::string& display, const std::string& title) {
  std::vector<std::string> found;
  std::istringstream ids(xdotool(display, {"search", "--classname", "^kestrune$"}));
  for (std::string id; ids >> id;) {
    if (xdotool(display, {"getwindowname", id}) == title + "\n") found.push_back(id);
  }
  return found;
}

// The windows titled `title` once one is up, for as long as the run goes
// (on a busy machine the launcher's first window can take many seconds).
std::vector<std::string> waitForWindows(const std::string& display, const std::string& title,
                                        const std::future<Outcome>& running) {
  while (stillRunning(running)) {
    auto found = windowsTitled(display, title);
    if (!found.empty()) {
      std::this_thread::sleep_for(300ms);  // let any second window appear too
      return windowsTitled(display, title);
    }
  }
  return {};
}

// Runs the launcher on the display with a tunnel route to the host, answers
// the warning with `keys`, and tells what happened.
// The display, the launcher and xdotool all run in the test's network
// namespace, so that they reach the display by its abstract socket, which is
// the namespace's own: the socket file in /tmp/.X11-unix is shared with every
// namespace, and another Xvfb that took the same number (through a lock it
// read as stale from a process namespace of its own) replaces it.
nlohmann::json answerWarning(const std::vector<std::string>& keys) {
  return inNamespaces(CLONE_NEWNET, [&] {
    const harness::PrivateDisplay screen;
    if (screen.name().empty()) return nlohmann::json{{"error", "Xvfb did not start"}};
    const std::string display = screen.name();
    makeInterface("utun3");
    ApiServer api({"--body", goodDetails("192.0.2.7").dump()});
    const Bundle bundle = bundleFor(api.base());
    // In a sanitizer build: the font cache that drawing the warning leaves.
    const std::string lsan =
        "suppressions=" KESTRUNE_DIALOG_LSAN_SUPPRESSIONS ":print_suppressions=0";
    auto running = std::async(std::launch::async, [&] {
      return bundle.run({linkFor(token(20))}, {{"DISPLAY", display}, {"LSAN_OPTIONS", lsan}}, 60s);
    });
    const auto windows = waitForWindows(display, harness::expected::kAlertTitle, running);
    if (windows.size() == 1) {
      awaitIdleAlert(bundle);
      xdotool(display, {"windowfocus", "--sync", windows[0]});
      std::vector<std::string> press{"key", "--delay", "100"};
      press.insert(press.end(), keys.begin(), keys.end());
      xdotool(display, press);
    }
    const Outcome run = running.get();
    auto result = describe(run, bundle);
    result["windows"] = windows.size();
    return result;
  });
}

class WarningDialog : public ::testing::TestWithParam<WarningAnswer> {};

TEST_P(WarningDialog, IsOneWindowAndItsAnswerDecides) {
  if (const auto reason = harness::xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  if (const auto reason = rootSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  if (access(kXdotool, X_OK) != 0) GTEST_SKIP() << "needs xdotool";
  expectWarningAnswered(answerWarning(GetParam().keys), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Display, WarningDialog, ::testing::ValuesIn(kWarningAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::connect_test
