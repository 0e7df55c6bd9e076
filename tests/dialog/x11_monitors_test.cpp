// The main screen on an X display of several RandR monitors (made with
// xrandr --setmonitor on a private Xvfb): the one marked primary, wherever
// it lies, else the first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/screen.hpp"
#include "private_display.hpp"

namespace kestrune::platform {
namespace {

struct Layout {
  const char* name;
  std::vector<std::string> monitors;  // xrandr --setmonitor arguments; "*" marks the primary
  ScreenFrame main;
};

void PrintTo(const Layout& row, std::ostream* out) {
  *out << row.name;
}

class X11Monitors : public ::testing::TestWithParam<Layout> {};

// Each row starts a server of its own, so monitors set for one row cannot be left over in the
// next.
TEST_P(X11Monitors, MainScreenIsThePrimaryMonitor) {
  if (const auto reason = harness::xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  if (std::system("command -v xrandr >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs xrandr (package x11-xserver-utils; scripts/install-deps installs it)";
  }
  const harness::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  // A monitor argument reads NAME WIDTH/MMxHEIGHT/MM+X+Y: right 812/210x600/160+700+100 is 812 x
  // 600 pixels at (700, 100). The closing none ties the monitor to no output. With an empty list
  // the loop does nothing, and the plain Xvfb screen is the main one.
  for (const std::string& monitor : GetParam().monitors) {
    const std::string command =
        "DISPLAY=" + display.name() + " xrandr --setmonitor " + monitor + " none";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  unsetenv("WAYLAND_DISPLAY");
  // ask() takes no display name, so the server is named in the environment before the call.
  setenv("DISPLAY", display.name().c_str(), 1);
  const ScreenAnswer answer = x11Screens.ask();
  ASSERT_TRUE(answer.reached);
  // The frame is dereferenced below, so a missing one has to end the test here.
  ASSERT_TRUE(answer.main);
  const ScreenFrame& want = GetParam().main;
  EXPECT_EQ(answer.main->x, want.x);
  EXPECT_EQ(answer.main->y, want.y);
  EXPECT_EQ(answer.main->width, want.width);
  EXPECT_EQ(answer.main->height, want.height);
}

constexpr double kWidth = harness::kScreenWidth;
constexpr double kHeight = harness::kScreenHeight;

// The monitors fill the 1512 pixels of width: 700 + 812, or 500 + 500 + 512. A primary's name is
// quoted because the command goes through a shell, which would otherwise treat its * as a file
// pattern. The primary comes last, first and in the middle, so that no fixed place in the list
// passes the whole table.
INSTANTIATE_TEST_SUITE_P(
    Table, X11Monitors,
    ::testing::Values(Layout{"OneScreen", {}, {0, 0, kWidth, kHeight}},
                      Layout{"SecondOfTwoPrimary",
                             {"left 700/190x982/260+0+0", "'*right' 812/210x600/160+700+100"},
                             {700, 100, 812, 600}},
                      Layout{"FirstOfTwoPrimary",
                             {"'*left' 700/190x982/260+0+0", "right 812/210x600/160+700+100"},
                             {0, 0, 700, 982}},
                      Layout{"MiddleOfThreePrimary",
                             {"a 500/130x982/260+0+0", "'*b' 500/130x700/180+500+0",
                              "c 512/130x982/260+1000+0"},
                             {500, 0, 500, 700}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::platform
