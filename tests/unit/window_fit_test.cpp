// The session window on the user's desktop: the screen, its work area and the
// window manager's frame give the window's size and place, or nothing where
// the remote desktop fits as it is.
#include "launch/window_fit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "launch/fixed_args.hpp"

namespace kestrune::launch {
namespace {

using platform::Extents;
using platform::MainScreen;
using platform::ScreenFrame;

struct Row {
  const char* what;
  std::optional<MainScreen> screen;
  int height;                     // the display height the screen gives
  std::vector<std::string> args;  // the window's arguments
};

MainScreen bare(double width, double height) {
  return MainScreen{ScreenFrame{0, 0, width, height}, std::nullopt, Extents{}};
}

// A 1366 x 768 laptop screen with a 40-pixel panel at the bottom, under
// Openbox's frame (1, 1, 20, 5).
const MainScreen kLaptop{{0, 0, 1366, 768}, ScreenFrame{0, 0, 1366, 728}, {1, 1, 20, 5}};

TEST(FitWindow, KeepsTheWindowWhereItFitsElseTheLargestOfTheSameRatio) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Row> rows = {
      // The display height's own examples, on a bare screen: as before.
      {"1440x900 bare", bare(1440, 900), 800, {}},
      {"1512x982 bare", bare(1512, 982), 830, {}},
      {"1366x768 bare", bare(1366, 768), 718, {}},
      {"1920x1080 bare", bare(1920, 1080), 720, {}},
      {"1280x1024 bare", bare(1280, 1024), 1024, {}},
      {"1280x800 bare", bare(1280, 800), 800, {}},
      {"no screen", std::nullopt, 800, {}},
      // Common screens with a panel and a title bar.
      {"1366x768, 40 panel, Openbox",
       kLaptop,
       718,
       {"/smart-sizing:1253x703", "/window-position:55x0"}},
      {"1366x768, 48 panel, 40 title",
       MainScreen{{0, 0, 1366, 768}, ScreenFrame{0, 0, 1366, 720}, {0, 0, 40, 0}},
       718,
       {"/smart-sizing:1212x680", "/window-position:77x0"}},
      {"1280x800, title bar only",
       MainScreen{{0, 0, 1280, 800}, ScreenFrame{0, 0, 1280, 800}, {1, 1, 20, 5}},
       800,
       {"/smart-sizing:1240x775", "/window-position:19x0"}},
      {"1280x1024, 32 panel at the top, 30 title",
       MainScreen{{0, 0, 1280, 1024}, ScreenFrame{0, 32, 1280, 992}, {0, 0, 30, 0}},
       1024,
       {"/smart-sizing:1202x962", "/window-position:39x32"}},
      {"1440x900, 32 panel, 24 title: fits",
       MainScreen{{0, 0, 1440, 900}, ScreenFrame{0, 0, 1440, 868}, {0, 0, 24, 0}},
       800,
       {}},
      {"1920x1080, 48 panel, 40 title: fits",
       MainScreen{{0, 0, 1920, 1080}, ScreenFrame{0, 0, 1920, 1032}, {0, 0, 40, 0}},
       720,
       {}},
      {"1366x768, title bar only: fits",
       MainScreen{{0, 0, 1366, 768}, ScreenFrame{0, 0, 1366, 768}, {1, 1, 20, 5}},
       718,
       {}},
      // Portrait screens: the height runs out with a panel, the width without.
      {"768x1366 portrait, 40 panel",
       MainScreen{{0, 0, 768, 1366}, ScreenFrame{0, 0, 768, 1326}, {1, 1, 20, 5}},
       2276,
       {"/smart-sizing:731x1301", "/window-position:17x0"}},
      {"1080x1920 portrait, bare", bare(1080, 1920), 2274, {"/smart-sizing:1080x1918"}},
      // A second monitor right of the first, its panel on the left.
      {"1280x800 at 1920,0, 48 panel on the left",
       MainScreen{{1920, 0, 1280, 800}, ScreenFrame{1968, 0, 1232, 800}, {2, 2, 24, 2}},
       800,
       {"/smart-sizing:1228x767", "/window-position:1968x3"}},
      // Wayland: no work area, the allowance as the frame; the compositor
      // places the window.
      {"Wayland 1366x768",
       MainScreen{
           {0, 0, 1366, 768},
           std::nullopt,
           {0, 0, platform::kWaylandPanelAllowance + platform::kWaylandTitleBarAllowance, 0}},
       718,
       {"/smart-sizing:1212x680"}},
      // Nothing left to fit into: as before.
      {"empty work area", MainScreen{{0, 0, 1366, 768}, ScreenFrame{0, 0, 0, 0}, {}}, 718, {}},
      {"frame as high as the work area",
       MainScreen{{0, 0, 1366, 768}, ScreenFrame{0, 0, 1366, 728}, {0, 0, 728, 0}},
       718,
       {}},
      {"NaN work area", MainScreen{{0, 0, 1366, 768}, ScreenFrame{0, 0, nan, 728}, {}}, 718, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const int height = displayHeight(row.screen ? std::optional(row.screen->frame) : std::nullopt);
    ASSERT_EQ(height, row.height);
    const auto fit = fitWindow(height, row.screen);
    EXPECT_EQ(windowArgs(fit), row.args);
    if (!fit) continue;
    // The same ratio as the remote desktop's, within a pixel of the side
    // that follows the other.
    const double heightOff = std::abs(fit->width * double(height) / kSessionWidth - fit->height);
    const double widthOff = std::abs(fit->height * double(kSessionWidth) / height - fit->width);
    EXPECT_LT(std::min(heightOff, widthOff), 1.0);
    // Inside the work area with its frame.
    const platform::ScreenFrame area = row.screen->workArea.value_or(row.screen->frame);
    const platform::Extents& frame = row.screen->decoration;
    EXPECT_LE(fit->width + frame.left + frame.right, area.width);
    EXPECT_LE(fit->height + frame.top + frame.bottom, area.height);
    if (fit->x) {
      EXPECT_GE(*fit->x, area.x);
      EXPECT_GE(*fit->y, area.y);
      EXPECT_LE(*fit->x + fit->width + frame.left + frame.right, area.x + area.width);
      EXPECT_LE(*fit->y + fit->height + frame.top + frame.bottom, area.y + area.height);
    }
  }
}

TEST(WithWindowArgs, GoBeforeTheDriveWhichStaysLast) {
  const std::vector<std::string> window{"/smart-sizing:1253x703", "/window-position:55x0"};
  const auto withDrive = fixedArgsFor(718, std::string("/home/ana/Downloads/远程电脑传文件"));
  const auto fitted = withWindowArgs(withDrive, window);
  ASSERT_EQ(fitted.size(), withDrive.size() + 2);
  EXPECT_EQ(fitted.back(), withDrive.back());
  EXPECT_EQ(std::vector<std::string>(fitted.end() - 3, fitted.end() - 1), window);
  EXPECT_EQ(std::vector<std::string>(fitted.begin(), fitted.end() - 3),
            std::vector<std::string>(withDrive.begin(), withDrive.end() - 1));

  const auto withoutDrive = fixedArgsFor(718, std::nullopt);
  const auto appended = withWindowArgs(withoutDrive, window);
  EXPECT_EQ(std::vector<std::string>(appended.end() - 2, appended.end()), window);
  // Where the window fits, the list is exactly as it was.
  EXPECT_EQ(withWindowArgs(withDrive, {}), withDrive);
}

}  // namespace
}  // namespace kestrune::launch
