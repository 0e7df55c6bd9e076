// The built launcher on a real X display: its alert is a window titled
// "远程电脑" that Return and Escape dismiss, ending the run with status 1; the
// screen's size reaches the client's arguments. Each test has an Xvfb of its
// own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

#include "private_display.hpp"
#include "tests/process/expected_texts.hpp"
#include "tests/process/harness.hpp"

namespace kestrune::harness {
namespace {

using namespace std::chrono_literals;

class AlertWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto reason = xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    if (system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    display_.emplace();
    if (display_->name().empty()) GTEST_SKIP() << "could not start an Xvfb of the test's own";
  }

  Env withDisplay(const Bundle& bundle, const Env& extra = {}) const {
    Env env = bundle.environment(extra);
    env["DISPLAY"] = display_->name();
    // In a sanitizer build: the font cache that drawing an alert leaves.
    const std::string suppressions =
        "suppressions=" KESTRUNE_DIALOG_LSAN_SUPPRESSIONS ":print_suppressions=0";
    env["LSAN_OPTIONS"] =
        env.contains("LSAN_OPTIONS") ? env["LSAN_OPTIONS"] + ":" + suppressions : suppressions;
    return env;
  }

  std::string xdotool(const std::vector<std::string>& args) const {
    return runProgram("/usr/bin/xdotool", args, {{"DISPLAY", display_->name()}}, 10s).out;
  }

  // The visible windows of process `pid`.
  std::vector<std::string> windowsOf(pid_t pid) const {
    std::istringstream lines(xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)}));
    std::vector<std::string> ids;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) ids.push_back(line);
    }
    return ids;
  }

  // Waits for the process to show its window; answers its id.
  std::optional<std::string> awaitWindow(Spawned& launcher) const {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < deadline && launcher.running()) {
      const auto ids = windowsOf(launcher.pid());
      if (!ids.empty()) return ids.front();
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  // The window's property as xprop prints it without its type:
  // `NAME = "value"`, or `NAME:  not found.`.
  std::string property(const std::string& window, const std::string& name) const {
    std::string line = runProgram("/usr/bin/xprop", {"-id", window, "-notype", name},
                                  {{"DISPLAY", display_->name()}, {"LC_ALL", "C.UTF-8"}}, 10s)
                           .out;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }

  std::string nameOf(const std::string& window) const {
    std::string name = xdotool({"getwindowname", window});
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
  }

  // Types `key` into the window until the process ends (the first key may
  // come before the dialog takes keys).
  Outcome press(Spawned& launcher, const std::string& window, const std::string& key) const {
    for (int attempt = 0; attempt < 5 && launcher.running(); ++attempt) {
      xdotool({"windowfocus", "--sync", window});
      xdotool({"key", key});
      const auto until = std::chrono::steady_clock::now() + 1s;
      while (launcher.running() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
      }
    }
    return launcher.wait(5s);
  }

  // Shows the alert of a run, answers the size of its window ("WxH") and
  // dismisses it.
  std::string alertSize(const Bundle& bundle, const std::vector<std::string>& args,
                        const Env& extra) const {
    Spawned launcher(bundle.launcher().string(), args, withDisplay(bundle, extra));
    const auto window = awaitWindow(launcher);
    if (!window) return "no window; " + launcher.wait(1s).err;
    std::this_thread::sleep_for(200ms);  // the window has its final size once mapped
    std::istringstream shell(xdotool({"getwindowgeometry", "--shell", *window}));
    std::string width;
    std::string height;
    for (std::string line; std::getline(shell, line);) {
      if (line.starts_with("WIDTH=")) width = line.substr(6);
      if (line.starts_with("HEIGHT=")) height = line.substr(7);
    }
    press(launcher, *window, "Escape");
    return width + "x" + height;
  }

  std::optional<PrivateDisplay> display_;
};

struct KeyCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> info;
  const char* key;
};

void PrintTo(const KeyCase& row, std::ostream* out) {
  *out << row.name;
}

class DismissAlert : public AlertWindow, public testing::WithParamInterface<KeyCase> {};

TEST_P(DismissAlert, EndsTheRunWithStatusOne) {
  Bundle bundle(GetParam().info);
  Spawned launcher(bundle.launcher().string(), GetParam().args, withDisplay(bundle));
  const auto window = awaitWindow(launcher);
  ASSERT_TRUE(window) << "no window appeared; " << launcher.wait(1s).err;
  EXPECT_EQ(nameOf(*window), expected::kAlertTitle);
  // The ICCCM title too, which window managers and tools that know no
  // _NET_WM_NAME read, and the class the desktop entry names.
  EXPECT_EQ(property(*window, "WM_NAME"), "WM_NAME = \"远程电脑\"");
  EXPECT_EQ(property(*window, "_NET_WM_NAME"), "_NET_WM_NAME = \"远程电脑\"");
  EXPECT_EQ(property(*window, "WM_CLASS"), "WM_CLASS = \"kestrune\", \"Kestrune\"");
  EXPECT_EQ(windowsOf(launcher.pid()).size(), 1u);
  const Outcome run = press(launcher, *window, GetParam().key);
  ASSERT_FALSE(run.timedOut) << "the alert did not go";
  EXPECT_EQ(run.exitStatus, 1);
  // With a display nothing goes to standard error.
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, DismissAlert,
    testing::Values(KeyCase{"ExitReportReturn", {"--exited", "5"}, Bundle::defaultInfo(), "Return"},
                    KeyCase{
                        "ExitReportEscape", {"--exited", "131"}, Bundle::defaultInfo(), "Escape"},
                    KeyCase{"NoLinkReturn", {}, std::nullopt, "Return"},
                    KeyCase{"NoLinkEscape", {}, std::nullopt, "Escape"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the alert finds the launcher's icon: the desktop's icon theme (the
// package's), else the bundle's own copies; with neither it carries none and
// the window manager draws its generic one. Either way the alert is listed
// in the taskbar and the window switcher, and takes the input focus.
struct IconCase {
  const char* name;
  bool inTheme;
  bool inBundle;
};

void PrintTo(const IconCase& row, std::ostream* out) {
  *out << row.name;
}

class AlertIcon : public AlertWindow, public testing::WithParamInterface<IconCase> {};

TEST_P(AlertIcon, ComesFromTheThemeOrTheBundleAndTheTaskbarListsTheAlert) {
  Bundle bundle(Bundle::defaultInfo());
  const fs::path data = bundle.root() / "data";
  fs::create_directories(data);
  const auto copyIcons = [](const fs::path& to) {
    fs::create_directories(to);
    fs::copy(KESTRUNE_ICON_SOURCE, to / "hicolor", fs::copy_options::recursive);
  };
  if (GetParam().inTheme) {
    // A theme as the desktop has it: the theme's index, and the MIME
    // database that tells the toolkit's image loader what a file holds.
    copyIcons(data / "icons");
    fs::copy_file("/usr/share/icons/hicolor/index.theme", data / "icons/hicolor/index.theme");
    fs::create_directory_symlink("/usr/share/mime", data / "mime");
  }
  if (GetParam().inBundle) copyIcons(bundle.root() / "share/icons");
  Spawned launcher(bundle.launcher().string(), {"--exited", "5"},
                   withDisplay(bundle, {{"XDG_DATA_DIRS", data.string()},
                                        {"XDG_DATA_HOME", (data / "home").string()}}));
  const auto window = awaitWindow(launcher);
  ASSERT_TRUE(window) << "no window appeared; " << launcher.wait(1s).err;
  const std::string icon =
      runProgram("/usr/bin/xprop", {"-id", *window, "-notype", "-len", "16", "_NET_WM_ICON"},
                 {{"DISPLAY", display_->name()}}, 10s)
          .out;
  if (GetParam().inTheme || GetParam().inBundle) {
    EXPECT_TRUE(icon.starts_with("_NET_WM_ICON = ")) << icon;
  } else {
    EXPECT_EQ(icon, "_NET_WM_ICON:  not found.\n");
  }
  const std::string state = property(*window, "_NET_WM_STATE");
  EXPECT_TRUE(state.starts_with("_NET_WM_STATE = ")) << state;
  EXPECT_EQ(state.find("SKIP_TASKBAR"), std::string::npos) << state;
  EXPECT_EQ(state.find("SKIP_PAGER"), std::string::npos) << state;
  EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
  const std::string hints = property(*window, "WM_HINTS");
  EXPECT_NE(hints.find("Client accepts input or input focus: True"), std::string::npos) << hints;
  const Outcome run = press(launcher, *window, "Return");
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, AlertIcon,
                         testing::Values(IconCase{"FromTheTheme", true, false},
                                         IconCase{"FromTheBundle", false, true},
                                         IconCase{"FromBoth", true, true},
                                         IconCase{"Nowhere", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The no-link fallback's delay.
constexpr auto kFallbackSecond = 1s;

// The fallback's second passes while the link's alert is up (the alert runs
// its own loop): the fallback must find the run handled and do nothing, so
// neither the website opens and ends the run nor a second alert appears.
TEST_F(AlertWindow, AnOpenEventsAlertOutlivesTheFallbackSecond) {
  Bundle bundle;  // KestruneWeb is an https address
  const auto start = std::chrono::steady_clock::now();
  Spawned launcher(bundle.launcher().string(), {"kestrune://connect?t=short"}, withDisplay(bundle));
  const auto window = awaitWindow(launcher);
  ASSERT_TRUE(window) << "no window appeared; " << launcher.wait(1s).err;
  // Until the fallback's second has passed and the alert's loop waits for
  // input again, one window stays and the run goes on.
  const auto deadline = start + 15s;
  while (!(std::chrono::steady_clock::now() > start + kFallbackSecond &&
           harness::waitsForInput(launcher.pid())) &&
         launcher.running() && std::chrono::steady_clock::now() < deadline) {
    ASSERT_LE(windowsOf(launcher.pid()).size(), 1u);
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(launcher.running());
  EXPECT_TRUE(harness::waitsForInput(launcher.pid())) << "the alert's loop does not wait";
  EXPECT_EQ(windowsOf(launcher.pid()).size(), 1u);
  const Outcome run = press(launcher, *window, "Return");
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 1);
}

// The client is given the support folder as its configuration folder, and
// its exit hook inherits it; the exit report's alert still follows the
// user's own toolkit settings, as every other alert does.
TEST_F(AlertWindow, TheExitReportFollowsTheUsersToolkitSettings) {
  Bundle bundle;
  fs::create_directories(bundle.supportFolder());
  const Env fromClient{{"XDG_CONFIG_HOME", bundle.supportFolder().string()}};
  const std::string plain = alertSize(bundle, {"--exited", "5"}, fromClient);
  writeFile(bundle.home() / ".config/gtk-3.0/settings.ini",
            "[Settings]\ngtk-font-name = Noto Sans CJK SC 24\n");
  const std::string large = alertSize(bundle, {"--exited", "5"}, fromClient);
  // The same alert in the user's own environment.
  const std::string usersOwn = alertSize(bundle, {"--exited", "5"}, {});
  EXPECT_NE(large, plain) << "the settings' larger font did not reach the exit report";
  EXPECT_EQ(large, usersOwn);
}

TEST_F(AlertWindow, TheScreensShapeSetsTheSessionSize) {
  Bundle bundle;
  const fs::path opened = bundle.root() / "office.rdp";
  writeFile(opened, "full address:s:pc.example\r\n");
  // The sign-in dialog answered by the stand-in alert program.
  bundle.useStandInAlert();
  const Outcome run = runProgram(bundle.launcher().string(), {opened.string()},
                                 withDisplay(bundle, {{"DESKTOP_STARTUP_ID", "desktop-42_TIME7"},
                                                      {"KESTRUNE_STANDIN_LOGIN", "ana\npw"}}),
                                 30s);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const auto record = bundle.clientRecord();
  ASSERT_TRUE(record);
  const auto args = handoverArgs(record->handover);
  ASSERT_GE(args.size(), 5u);
  // 1512 x 982: 982 * 1280 / 1512 / 2 = 415.66, truncated and doubled.
  EXPECT_EQ(args[4], "/size:1280x830");
  // Opening the display leaves no descriptor of it to the client.
  EXPECT_EQ(heldDescriptors(*record), allowedDescriptors(*record));
  EXPECT_EQ(record->env.at("DISPLAY"), display_->name());
  EXPECT_FALSE(record->env.contains("GDK_GL"));
  // GDK takes the startup id out of the environment when it opens the
  // display; the client inherits it all the same.
  EXPECT_EQ(record->env.count("DESKTOP_STARTUP_ID") ? record->env.at("DESKTOP_STARTUP_ID") : "",
            "desktop-42_TIME7");
}

// The server's text of any length: its alert comes up in good time, lies
// inside the screen with its button, and Return dismisses it.
struct LongText {
  const char* name;
  std::string error;
};

void PrintTo(const LongText& row, std::ostream* out) {
  *out << row.name;
}

std::string repeated(const std::string& piece, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  return text;
}

class ServerTextAlert : public AlertWindow, public testing::WithParamInterface<LongText> {};

TEST_P(ServerTextAlert, FitsTheScreenAndAnswersAtOnce) {
  TempDir dir;
  writeFile(dir.path() / "body.json", nlohmann::json{{"error", GetParam().error}}.dump());
  ApiServer api({"--status", "400", "--body-file", (dir.path() / "body.json").string()});
  Bundle bundle(Bundle::infoWith({{"KestruneAPI", api.base()}}));
  const auto start = std::chrono::steady_clock::now();
  Spawned launcher(bundle.launcher().string(), {"kestrune://connect?t=abcdefghijklmnop"},
                   withDisplay(bundle));
  const auto window = awaitWindow(launcher);
  ASSERT_TRUE(window) << "no window appeared; " << launcher.wait(1s).err;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  std::this_thread::sleep_for(500ms);
  std::istringstream shape(xdotool({"getwindowgeometry", "--shell", *window}));
  std::map<std::string, int> geometry;
  for (std::string line; std::getline(shape, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos)
      geometry[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
  }
  ASSERT_TRUE(geometry.contains("WIDTH") && geometry.contains("HEIGHT")) << shape.str();
  EXPECT_GE(geometry["X"], 0);
  EXPECT_GE(geometry["Y"], 0);
  EXPECT_LE(geometry["X"] + geometry["WIDTH"], kScreenWidth);
  EXPECT_LE(geometry["Y"] + geometry["HEIGHT"], kScreenHeight);
  if (const char* shot = std::getenv("KESTRUNE_TEST_SCREENSHOT")) {
    runProgram("/usr/bin/import",
               {"-window", "root", std::string(shot) + "-" + GetParam().name + ".png"},
               {{"DISPLAY", display_->name()}}, 20s);
  }
  const auto pressed = std::chrono::steady_clock::now();
  const Outcome run = press(launcher, *window, "Return");
  ASSERT_FALSE(run.timedOut) << "the alert did not go";
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, 5s);
  EXPECT_EQ(run.exitStatus, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServerTextAlert,
    testing::Values(LongText{"Short", "服务器维护中，请稍后再试。"},
                    LongText{"Paragraph100Kb", repeated("服务器维护中，请稍后再试。", 100 * 1024)},
                    LongText{"Paragraph1Mb", repeated("服务器维护中，请稍后再试。", 1024 * 1024)},
                    LongText{"Word1Mb", std::string(1024 * 1024, 'x')},
                    LongText{"Lines1Mb", repeated("第几行：server text\n", 1024 * 1024)},
                    LongText{"Controls", repeated(std::string("a\0\x1b[2J\r", 7), 200000)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::harness
