// The launcher on a Wayland desktop, with a Weston of the test's own: the
// session size comes from the compositor's first output, in logical pixels,
// even when an X display is there too, and the window's size where that
// would not fit with the allowance for a panel and a title bar; the alert program's window is
// mapped by the compositor and answers Return and Escape as on X.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "private_compositor.hpp"
#include "private_display.hpp"
#include "tests/process/expected_texts.hpp"
#include "tests/process/harness.hpp"

namespace kestrune::harness {
namespace {

using namespace std::chrono_literals;

struct OutputCase {
  const char* name;
  PrivateCompositor::Options weston;
  const char* size;
  const char* window = "";  // the window's size, "" where the desktop fits
};

void PrintTo(const OutputCase& row, std::ostream* out) {
  *out << row.name;
}

class SessionSize : public testing::TestWithParam<OutputCase> {
 protected:
  void SetUp() override {
    if (const auto reason = compositorSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  }
};

TEST_P(SessionSize, ComesFromTheFirstWaylandOutput) {
  const PrivateCompositor weston(GetParam().weston);
  ASSERT_TRUE(weston.ready()) << "weston did not start";
  // An X display beside the compositor, as under XWayland: the toolkit
  // prefers Wayland, and so does the launcher.
  const PrivateDisplay x;
  Bundle bundle;
  const fs::path opened = bundle.root() / "office.rdp";
  writeFile(opened, "full address:s:pc.example\r\n");
  // The sign-in dialog answered by the stand-in alert program.
  bundle.useStandInAlert();
  Env env = weston.clientEnv();
  if (!x.name().empty()) env["DISPLAY"] = x.name();
  env["KESTRUNE_STANDIN_LOGIN"] = "ana\npw";
  const Outcome run = bundle.run({opened.string()}, env);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const auto record = bundle.clientRecord();
  ASSERT_TRUE(record);
  const auto args = handoverArgs(record->handover);
  ASSERT_GE(args.size(), 5u);
  EXPECT_EQ(args[4], GetParam().size);
  // The compositor places the window: a size, never a place.
  std::vector<std::string> window;
  for (const auto& arg : args) {
    if (arg.starts_with("/smart-sizing:") || arg.starts_with("/window-position:")) {
      window.push_back(arg);
    }
  }
  const std::string wanted = GetParam().window;
  EXPECT_EQ(window, wanted.empty() ? std::vector<std::string>{} : std::vector{wanted});
  // The connection to the compositor is closed before the exec.
  EXPECT_EQ(heldDescriptors(*record), allowedDescriptors(*record));
}

PrivateCompositor::Options output(int width, int height, std::vector<std::string> extra = {}) {
  return {width, height, std::move(extra), ""};
}

INSTANTIATE_TEST_SUITE_P(
    Weston, SessionSize,
    testing::Values(
        // 1200 * 1280 / 1600 = 960.
        OutputCase{"Output1600x1200", output(1600, 1200), "/size:1280x960"},
        // 768 less the allowance (48 + 40) leaves 680 for a 718 desktop:
        // 680 * 1280 / 718 = 1212.3.
        OutputCase{"Output1366x768", output(1366, 768), "/size:1280x718", "/smart-sizing:1212x680"},
        // Turned a quarter, the logical output is 1200 wide and 1600 high:
        // 1600 * 1280 / 1200 / 2 = 853.33, truncated and doubled.
        OutputCase{"TurnedOutput", output(1600, 1200, {"--transform=rotate-90"}), "/size:1280x1706",
                   "/smart-sizing:1134x1512"},
        // Scale 2: logically 683 x 384, 384 * 1280 / 683 / 2 = 359.8.
        // The window as on the unscaled output: weston's headless backend
        // takes the size in logical pixels.
        OutputCase{"ScaledOutput", output(1366, 768, {"--scale=2"}), "/size:1280x718",
                   "/smart-sizing:1212x680"},
        // A compositor without outputs has no screen; the X display beside
        // it is not asked.
        OutputCase{"NoOutput", output(1600, 1200, {"--no-outputs"}), "/size:1280x800"}),
    [](const auto& info) { return std::string(info.param.name); });

// In a sanitizer build: the font cache that drawing an alert leaves.
Env withSuppressions(Env env) {
  env["LSAN_OPTIONS"] = "suppressions=" KESTRUNE_DIALOG_LSAN_SUPPRESSIONS ":print_suppressions=0";
  return env;
}

bool awaitWindow(const PrivateCompositor& weston, Spawned& launcher) {
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < deadline && launcher.running()) {
    if (weston.showsWindow(expected::kAlertTitle, launcher.pid())) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// Headless, without a seat: the window is mapped and stays up, waiting for
// an answer that only a person could give.
TEST(WaylandAlert, IsMappedAndStaysUp) {
  if (const auto reason = compositorSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  const PrivateCompositor weston(output(1600, 1200));
  ASSERT_TRUE(weston.ready()) << "weston did not start";
  Bundle bundle;
  Spawned launcher(bundle.launcher().string(), {"--exited", "5"},
                   bundle.environment(withSuppressions(weston.clientEnv())));
  ASSERT_TRUE(awaitWindow(weston, launcher))
      << "no window of the launcher's process; " << weston.sceneGraph() << launcher.wait(1s).err;
  // Mapped, the alert's loop waits for input: nothing of its own ends it.
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (launcher.running() && !harness::waitsForInput(launcher.pid()) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(launcher.running());
  EXPECT_TRUE(harness::waitsForInput(launcher.pid())) << "the alert's loop does not wait";
  EXPECT_TRUE(weston.showsWindow(expected::kAlertTitle, launcher.pid()));
}

// Nested in an X display, Weston passes that display's keyboard to the
// focused Wayland window: xdotool types into Weston's own window.
class WaylandKeys : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (const auto reason = compositorSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    if (const auto reason = xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    x_.emplace();
    if (x_->name().empty()) GTEST_SKIP() << "could not start an Xvfb of the test's own";
    weston_.emplace(PrivateCompositor::Options{1280, 800, {}, x_->name()});
    ASSERT_TRUE(weston_->ready()) << "weston did not start on " << x_->name();
  }

  std::string xdotool(const std::vector<std::string>& args) const {
    return runProgram("/usr/bin/xdotool", args, {{"DISPLAY", x_->name()}}, 10s).out;
  }

  // Types `key` until the launcher ends (the first key may come before the
  // dialog takes keys).
  Outcome press(Spawned& launcher, const std::string& key) const {
    for (int attempt = 0; attempt < 5 && launcher.running(); ++attempt) {
      xdotool({"key", key});
      const auto until = std::chrono::steady_clock::now() + 1s;
      while (launcher.running() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
      }
    }
    return launcher.wait(5s);
  }

  std::optional<PrivateDisplay> x_;
  std::optional<PrivateCompositor> weston_;
};

TEST_P(WaylandKeys, DismissTheAlertWithStatusOne) {
  Bundle bundle;
  Spawned launcher(bundle.launcher().string(), {"--exited", "5"},
                   bundle.environment(withSuppressions(weston_->clientEnv())));
  ASSERT_TRUE(awaitWindow(*weston_, launcher)) << "no window; " << launcher.wait(1s).err;
  const Outcome run = press(launcher, GetParam());
  ASSERT_FALSE(run.timedOut) << "the alert did not go";
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err.find(expected::kAlertTitle), std::string::npos)
      << "the alert went to standard error";
}

INSTANTIATE_TEST_SUITE_P(Keys, WaylandKeys, testing::Values("Return", "Escape"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace kestrune::harness
