// The alert program seen from outside, on an X display of the test's own:
// the fatal alert takes the launcher's process over with the dialog on a
// pipe (its texts never on the command line), and a bundle without the
// program still shows the alert, on standard error.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "private_display.hpp"
#include "tests/process/expected_texts.hpp"
#include "tests/process/harness.hpp"

namespace kestrune::harness {
namespace {

using namespace std::chrono_literals;

class AlertProgram : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto reason = xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    display_.emplace();
    if (display_->name().empty()) GTEST_SKIP() << "could not start an Xvfb of the test's own";
  }

  Env withDisplay(const Bundle& bundle) const {
    Env env = bundle.environment();
    env["DISPLAY"] = display_->name();
    // In a sanitizer build: the font cache that drawing an alert leaves.
    env["LSAN_OPTIONS"] = "suppressions=" KESTRUNE_DIALOG_LSAN_SUPPRESSIONS ":print_suppressions=0";
    return env;
  }

  std::string xdotool(const std::vector<std::string>& args) const {
    return runProgram("/usr/bin/xdotool", args, {{"DISPLAY", display_->name()}}, 10s).out;
  }

  std::optional<std::string> awaitWindow(Spawned& launcher) const {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < deadline && launcher.running()) {
      std::istringstream ids(
          xdotool({"search", "--onlyvisible", "--pid", std::to_string(launcher.pid())}));
      std::string id;
      if (ids >> id) return id;
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  // Presses Return in `window` until the alert is gone (a few tries), and
  // answers how the run ended.
  Outcome pressReturn(Spawned& launcher, const std::string& window) const {
    for (int attempt = 0; attempt < 5 && launcher.running(); ++attempt) {
      xdotool({"windowfocus", "--sync", window});
      xdotool({"key", "Return"});
      std::this_thread::sleep_for(500ms);
    }
    return launcher.wait(5s);
  }

  std::optional<PrivateDisplay> display_;
};

TEST_F(AlertProgram, TakesTheProcessOverWithTheDialogOnAPipe) {
  Bundle bundle;
  Spawned launcher(bundle.launcher().string(), {"--exited", "5"}, withDisplay(bundle));
  const auto window = awaitWindow(launcher);
  ASSERT_TRUE(window) << "no window appeared; " << launcher.wait(1s).err;
  const fs::path proc = "/proc/" + std::to_string(launcher.pid());
  std::error_code error;
  EXPECT_EQ(fs::read_symlink(proc / "exe", error), bundle.root() / "bin" / "kestrune-alert");
  EXPECT_EQ(fs::read_symlink(proc / "fd/0", error).string().rfind("pipe:", 0), 0u);
  // The mode, then the launcher's own command line; no text of the alert.
  const std::string commandLine = readFile(proc / "cmdline");
  using namespace std::string_literals;
  EXPECT_EQ(commandLine, (bundle.root() / "bin" / "kestrune-alert").string() +
                             "\0--fatal\0--run\0"s + bundle.launcher().string() +
                             "\0--exited\0005\0"s);
  EXPECT_EQ(commandLine.find("远程电脑"), std::string::npos);
  EXPECT_EQ(commandLine.find(expected::kTakenOver.substr(0, 12)), std::string::npos);
  const Outcome run = pressReturn(launcher, *window);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "");
}

// A desktop with no font that draws Chinese shows the alert's text as boxes;
// the package depends on one, and where it is missing all the same the
// alert program says so on standard error.
TEST_F(AlertProgram, WithoutAChineseFontSaysSoOnStandardError) {
  Bundle bundle;
  const fs::path fonts = bundle.root() / "fonts.conf";
  writeFile(fonts,
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
            "<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>" +
                (bundle.root() / "font-cache").string() + "</cachedir></fontconfig>\n");
  Env env = withDisplay(bundle);
  env["FONTCONFIG_FILE"] = fonts.string();
  Spawned launcher(bundle.launcher().string(), {"--exited", "5"}, env);
  const auto window = awaitWindow(launcher);
  ASSERT_TRUE(window) << "no window appeared; " << launcher.wait(1s).err;
  const Outcome run = pressReturn(launcher, *window);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err,
            "kestrune-alert: no installed font draws Simplified Chinese; the alert shows boxes "
            "(install fonts-noto-cjk)\n");
}

// While the alert is up, its command line and environment are readable by
// every process: the link's token is in neither, and of the launcher's
// environment the alert has only what reaching the display needs.
TEST_F(AlertProgram, ShowsTheRunWithoutTheTokenAndGetsOnlyTheDesktopsEnvironment) {
  Bundle bundle;  // its API address is a dead port: the unreachable alert
  const std::string token = "Ab3dEf6hIj9lMn2pQr5tUv8x";
  const std::string link = "kestrune://connect?t=" + token;
  Env env = withDisplay(bundle);
  env["LD_LIBRARY_PATH"] = (bundle.root() / "no-such-folder").string();
  env["SSLKEYLOGFILE"] = (bundle.root() / "keys").string();
  env["OPENSSL_CONF"] = (bundle.root() / "openssl.cnf").string();
  Spawned launcher(bundle.launcher().string(), {link}, env);
  const auto window = awaitWindow(launcher);
  ASSERT_TRUE(window) << "no window appeared; " << launcher.wait(1s).err;
  const fs::path proc = "/proc/" + std::to_string(launcher.pid());
  const std::string commandLine = readFile(proc / "cmdline");
  const std::string environment = readFile(proc / "environ");
  using namespace std::string_literals;
  EXPECT_EQ(commandLine, (bundle.root() / "bin" / "kestrune-alert").string() +
                             "\0--fatal\0--run\0"s + bundle.launcher().string() +
                             "\0kestrune://connect\0"s);
  EXPECT_EQ(commandLine.find(token), std::string::npos);
  EXPECT_NE(environment.find("DISPLAY=" + display_->name() + '\0'), std::string::npos);
  EXPECT_NE(environment.find("HOME=" + bundle.home().string() + '\0'), std::string::npos);
  for (const char* name : {"LD_LIBRARY_PATH=", "SSLKEYLOGFILE=", "OPENSSL_CONF=", "PATH=",
                           "KESTRUNE_STANDIN_RECORD="}) {
    EXPECT_EQ(('\0' + environment).find('\0' + std::string(name)), std::string::npos) << name;
  }
  kill(launcher.pid(), SIGTERM);
  launcher.wait(5s);
}

// A dialog of more fields than a dialog has is refused at once, however
// many there are: 17 MiB of empty fields made millions of buttons.
TEST_F(AlertProgram, RefusesMoreFieldsThanADialogHas) {
  Bundle bundle;
  const fs::path input = bundle.root() / "fields";
  std::string fields = "1\nt1\nb";
  while (fields.size() < 17 * 1024 * 1024 - 2) fields += "0\n";
  writeFile(input, fields);
  const Outcome run =
      runProgram("/bin/sh",
                 {"-c", "exec '" + (bundle.root() / "bin" / "kestrune-alert").string() +
                            "' --ask < '" + input.string() + "'"},
                 withDisplay(bundle), 30s);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 255) << run.err;
  EXPECT_EQ(run.err, "kestrune-alert: no dialog on standard input\n");
  EXPECT_LT(run.elapsed, 5s);
}

TEST_F(AlertProgram, WithoutItTheAlertGoesToStandardError) {
  Bundle bundle;
  fs::remove(bundle.root() / "bin" / "kestrune-alert");
  const Outcome run =
      runProgram(bundle.launcher().string(), {"--exited", "5"}, withDisplay(bundle), 30s);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(expected::kTakenOver));
}

}  // namespace
}  // namespace kestrune::harness
