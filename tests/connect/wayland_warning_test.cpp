// The network warning as a window of Weston's, nested in an Xvfb of the
// test's own (Weston passes that display's keyboard to its clients), answered
// through xdotool. The route runs through a veth end named utun3 in a network
// namespace of the test's own, where the display and the compositor run too.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <sstream>
#include <thread>

#include "connect_support.hpp"
#include "tests/dialog/private_compositor.hpp"
#include "tests/dialog/private_display.hpp"

namespace kestrune::connect_test {
namespace {

using harness::ApiServer;
using harness::PrivateCompositor;
using namespace std::chrono_literals;

constexpr const char* kXdotool = "/usr/bin/xdotool";

std::string xdotool(const std::string& display, const std::vector<std::string>& args) {
  return harness::runProgram(kXdotool, args, {{"DISPLAY", display}, {"PATH", "/usr/bin:/bin"}}, 10s)
      .out;
}

// Types `keys` on the X display, where Weston's window has the focus.
void typeInto(const std::string& display, const std::vector<std::string>& keys) {
  std::vector<std::string> press{"key", "--delay", "100"};
  press.insert(press.end(), keys.begin(), keys.end());
  xdotool(display, press);
}

// The number of the compositor's windows titled 远程电脑, once one is up, for
// as long as the run goes.
int awaitWarnings(const PrivateCompositor& weston, const std::future<Outcome>& running) {
  const auto count = [&weston] {
    const std::string graph = weston.sceneGraph();
    int found = 0;
    for (auto at = graph.find("top-level window '远程电脑'"); at != std::string::npos;
         at = graph.find("top-level window '远程电脑'", at + 1)) {
      ++found;
    }
    return found;
  };
  while (stillRunning(running)) {
    if (count() > 0) {
      std::this_thread::sleep_for(300ms);  // let any second window appear too
      return count();
    }
  }
  return 0;
}

// The display, Weston, the launcher and xdotool all run in the test's
// network namespace, so that they reach the display by its abstract socket,
// which is the namespace's own: the socket file in /tmp/.X11-unix is shared
// with every namespace, and another Xvfb that took the same number (through
// a lock it read as stale from a process namespace of its own) replaces it.
nlohmann::json answerWarning(const std::vector<std::string>& keys) {
  return inNamespaces(CLONE_NEWNET, [&] {
    const harness::PrivateDisplay display;
    if (display.name().empty()) return nlohmann::json{{"error", "Xvfb did not start"}};
    const PrivateCompositor weston({1280, 800, {}, display.name()});
    if (!weston.ready()) return nlohmann::json{{"error", "weston did not start"}};
    makeInterface("utun3");
    ApiServer api({"--body", goodDetails("192.0.2.7").dump()});
    const Bundle bundle = bundleFor(api.base());
    harness::Env env = weston.clientEnv();
    // In a sanitizer build: the font cache that drawing the warning leaves.
    env["LSAN_OPTIONS"] = "suppressions=" KESTRUNE_DIALOG_LSAN_SUPPRESSIONS ":print_suppressions=0";
    auto running =
        std::async(std::launch::async, [&] { return bundle.run({linkFor(token(20))}, env, 60s); });
    const int windows = awaitWarnings(weston, running);
    if (windows == 1) {
      awaitIdleAlert(bundle);
      typeInto(display.name(), keys);
    }
    const Outcome run = running.get();
    auto result = describe(run, bundle);
    result["windows"] = windows;
    return result;
  });
}

class WaylandWarning : public ::testing::TestWithParam<WarningAnswer> {};

TEST_P(WaylandWarning, IsOneWindowAndItsAnswerDecides) {
  if (const auto reason = harness::xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  if (const auto reason = harness::compositorSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  if (const auto reason = rootSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  if (access(kXdotool, X_OK) != 0) GTEST_SKIP() << "needs xdotool";
  const auto result = answerWarning(GetParam().keys);
  expectWarningAnswered(result, GetParam());
  // The session is sized for the compositor's output, 1280 x 800.
  if (GetParam().connects) {
    EXPECT_EQ(result["handover"][4], "/size:1280x800") << result.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Weston, WaylandWarning, ::testing::ValuesIn(kWarningAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::connect_test
