// The work area and the window manager's frame on an X display: under
// Openbox with a dock that reserves the bottom 40 pixels, and with the work
// area properties a window manager publishes (set by the test, no window
// manager running).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen.hpp"
#include "private_display.hpp"

// Xlib's macros (None, Bool, Status) after every other header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// POSIX leaves this declaration to the program. Running hands the environment on, so a DISPLAY set
// before a Running is made reaches its program.
extern char** environ;

namespace kestrune::platform {
namespace {

// A program on the test's display, ended with the test.
class Running {
 public:
  // Runs `argv`; its standard output goes to a pipe that `line` reads.
  explicit Running(const std::vector<std::string>& argv) {
    int ends[2];
    // Both ends close on exec, so the program keeps only the copy made on descriptor 1. If no pipe
    // can be made, both members stay -1 and the destructor has nothing to do.
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // The pointers lead into the strings of argv, which outlive the spawn call; the list must end
    // with a null pointer.
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // After a failed spawn the pid is unspecified, so -1 is put back to keep the destructor from
    // signalling some other process.
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, line() could not see end of file when the program exits.
    close(ends[1]);
    output_ = ends[0];
  }
  ~Running() {
    // kill with -1 would signal every process the user may signal, hence the check. waitpid then
    // reaps the program, so that no zombie stays behind.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }
  // A copy would signal the same process and close the same descriptor a second time.
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // The first line it prints, waiting at most 20 s.
  std::string line() {
    std::string text;
    // Reading one byte at a time leaves output after the newline in the pipe. A timeout, an error
    // or end of file returns what has come so far. With output_ at -1, poll ignores the
    // descriptor, so the text is empty once the timeout has passed.
    pollfd wait{output_, POLLIN, 0};
    char c;
    while (poll(&wait, 1, 20'000) == 1 && read(output_, &c, 1) == 1 && c != '\n') text += c;
    return text;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

std::string skipReason() {
  if (auto reason = harness::xvfbSkipReason(); !reason.empty()) return reason;
  if (std::system("command -v openbox >/dev/null 2>&1") != 0) {
    return "needs openbox (scripts/install-deps installs it)";
  }
  return "";
}

// Waits until the window manager manages the screen: it publishes the work
// area once it does (its _NET_SUPPORTING_WM_CHECK comes earlier, before it
// takes the windows that map).
bool managed(Display* display) {
  const Atom workArea = XInternAtom(display, "_NET_WORKAREA", False);
  // 150 tries with 100 ms between them give the window manager about 15 s.
  for (int i = 0; i < 150; ++i) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // The property has four numbers for each desktop, and the length of 4 asks for the first
    // desktop's alone. Reading a property that is not set also returns Success, with a count of 0,
    // so the count has to be checked too.
    const bool set =
        XGetWindowProperty(display, DefaultRootWindow(display), workArea, 0, 4, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        count == 4;
    if (data != nullptr) XFree(data);
    if (set) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The frame the window manager puts around a normal window that it maps.
std::vector<long> mappedFrame(Display* display) {
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  XSelectInput(display, window, PropertyChangeMask);
  XMapWindow(display, window);
  // Requests are buffered in the client; XSync sends them and waits until the server has processed
  // them.
  XSync(display, False);
  std::vector<long> sides;
  // The window manager reacts to the map request in its own time, so the property is polled for
  // about 5 s (100 tries, 50 ms apart). An empty result means that it never came.
  for (int i = 0; i < 100 && sides.empty(); ++i) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        count == 4) {
      // Xlib returns format 32 data as an array of long, even where a long has 64 bits, so a
      // 32-bit type would read the wrong values. The order is left, right, top, bottom. The values
      // are copied before XFree releases them.
      const auto* values = reinterpret_cast<const long*>(data);
      sides.assign(values, values + 4);
    }
    if (data != nullptr) XFree(data);
    if (sides.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  XDestroyWindow(display, window);
  XSync(display, False);
  return sides;
}

void expectFrame(const std::optional<ScreenFrame>& got, const ScreenFrame& want) {
  // A failed ASSERT returns from this helper only: it guards the dereferences below, while the
  // calling test goes on.
  ASSERT_TRUE(got);
  EXPECT_EQ(got->x, want.x);
  EXPECT_EQ(got->y, want.y);
  EXPECT_EQ(got->width, want.width);
  EXPECT_EQ(got->height, want.height);
}

TEST(X11WorkArea, OpenboxWithABottomPanel) {
  if (const auto reason = skipReason(); !reason.empty()) GTEST_SKIP() << reason;
  const harness::PrivateDisplay display(1366, 768);
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  unsetenv("WAYLAND_DISPLAY");
  // This must precede XOpenDisplay(nullptr), which takes the name from DISPLAY, and the two
  // programs started below, which inherit it.
  setenv("DISPLAY", display.name().c_str(), 1);
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);

  // Before a window manager: the screen, no work area, no frame.
  ScreenAnswer bare = x11Screens.ask();
  ASSERT_TRUE(bare.reached);
  expectFrame(bare.main, {0, 0, 1366, 768});
  EXPECT_FALSE(bare.workArea);
  EXPECT_EQ(bare.decoration.top, 0);

  // The locals are destroyed in reverse order: the dock ends first, then Openbox, and the server
  // they use last.
  Running openbox({"openbox", "--sm-disable"});
  ASSERT_TRUE(managed(x)) << "Openbox did not take the screen";
  Running dock({std::string(KESTRUNE_DOCK_WINDOW), "bottom", "40"});
  ASSERT_EQ(dock.line(), "ready");

  // The dock takes 40 pixels from the bottom, so the work area is 768 - 40 = 728 high while the
  // main screen stays whole.
  const ScreenAnswer answer = x11Screens.ask();
  expectFrame(answer.main, {0, 0, 1366, 768});
  expectFrame(answer.workArea, {0, 0, 1366, 728});
  // The expected decoration is measured on a real window instead of being written down, so the
  // test does not depend on the sizes in Openbox's theme.
  const std::vector<long> mapped = mappedFrame(x);
  ASSERT_EQ(mapped.size(), 4u) << "Openbox set no _NET_FRAME_EXTENTS on a mapped window";
  EXPECT_EQ(answer.decoration.left, mapped[0]);
  EXPECT_EQ(answer.decoration.right, mapped[1]);
  EXPECT_EQ(answer.decoration.top, mapped[2]);
  EXPECT_EQ(answer.decoration.bottom, mapped[3]);
  EXPECT_GT(answer.decoration.top, 0) << "Openbox draws a title bar";
  XCloseDisplay(x);
}

// Properties as a window manager leaves them, without one running.
struct Published {
  const char* name;
  std::vector<std::string> monitors;    // xrandr --setmonitor arguments; "*" marks the primary
  std::vector<std::string> properties;  // xprop -root -f NAME 32c -set NAME VALUES
  std::optional<ScreenFrame> workArea;
};

void PrintTo(const Published& row, std::ostream* out) {
  *out << row.name;
}

class X11PublishedWorkArea : public ::testing::TestWithParam<Published> {};

TEST_P(X11PublishedWorkArea, IsTheMainMonitorsPart) {
  if (const auto reason = harness::xvfbSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  if (std::system("command -v xrandr >/dev/null && command -v xprop >/dev/null") != 0) {
    GTEST_SKIP() << "needs xrandr and xprop (scripts/install-deps installs them)";
  }
  const harness::PrivateDisplay display(1366, 768);
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  const std::string on = "DISPLAY=" + display.name() + " ";
  for (const std::string& monitor : GetParam().monitors) {
    const std::string command = on + "xrandr --setmonitor " + monitor + " none";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  for (const std::string& property : GetParam().properties) {
    // xprop needs the name twice, for the format and for the value: "_NET_CURRENT_DESKTOP 1"
    // becomes -f _NET_CURRENT_DESKTOP 32c -set _NET_CURRENT_DESKTOP 1.
    const std::string name = property.substr(0, property.find(' '));
    const std::string command = on + "xprop -root -f " + name + " 32c -set " + property;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  unsetenv("WAYLAND_DISPLAY");
  setenv("DISPLAY", display.name().c_str(), 1);
  const ScreenAnswer answer = x11Screens.ask();
  ASSERT_TRUE(answer.reached);
  if (GetParam().workArea) {
    expectFrame(answer.workArea, *GetParam().workArea);
  } else {
    EXPECT_FALSE(answer.workArea);
  }
}

// Desktop 1 takes the second group of four, 0,32,1366,736. A work area of 1366 x 728 cut to the
// right monitor, which starts at x 683, leaves 683 x 728 there. Where _GTK_WORKAREAS_D0 is set,
// its rectangle on the main monitor wins over _NET_WORKAREA: y 32 and height 736, not the full
// 768. The D1 list is passed over, as no current desktop is set and desktop 0 is expected. A work
// area from x 700 misses the left monitor, which ends at 683, so there is none.
INSTANTIATE_TEST_SUITE_P(
    Table, X11PublishedWorkArea,
    ::testing::Values(
        Published{"NetWorkAreaOfTheCurrentDesktop",
                  {},
                  {"_NET_CURRENT_DESKTOP 1", "_NET_WORKAREA 0,0,1366,768,0,32,1366,736"},
                  ScreenFrame{0, 32, 1366, 736}},
        Published{"NetWorkAreaCutToTheMainMonitor",
                  {"left 683/180x768/200+0+0", "'*right' 683/180x768/200+683+0"},
                  {"_NET_WORKAREA 0,0,1366,728"},
                  ScreenFrame{683, 0, 683, 728}},
        Published{"GtkWorkAreasOfTheMainMonitor",
                  {"left 683/180x768/200+0+0", "'*right' 683/180x768/200+683+0"},
                  {"_NET_WORKAREA 0,0,1366,768", "_GTK_WORKAREAS_D0 48,0,635,768,683,32,683,736"},
                  ScreenFrame{683, 32, 683, 736}},
        Published{"GtkWorkAreasOfAnotherDesktopAreNotRead",
                  {},
                  {"_NET_WORKAREA 0,0,1366,728", "_GTK_WORKAREAS_D1 0,32,1366,736"},
                  ScreenFrame{0, 0, 1366, 728}},
        Published{"WorkAreaOffTheMonitor",
                  {"'*left' 683/180x768/200+0+0", "right 683/180x768/200+683+0"},
                  {"_NET_WORKAREA 700,0,666,768"},
                  std::nullopt},
        Published{"NoWorkArea", {}, {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::platform
