// The session window the adapter keeps where FreeRDP 3 does not: what the
// list asks for, and when a window seen is to be set.
#include "client/window_keeper.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune::client {
namespace {

using common::WindowSize;

// Checks two decisions about the session window: whether an argument list asks for one to be kept,
// and whether a window just seen must be set to it. windowRequest turns the list and the client
// kind into a remote size, a window size and an optional place; needsPlacing then compares a seen
// size with that request. The list here is shared by the tests: a remote desktop of 1280x718 shown
// in a window of 1253x703 at 55x0, where the bare /smart-sizing carries no size.
const std::vector<std::string> kFitted{"/v:host",
                                       "/size:1280x718",
                                       "/smart-sizing",
                                       "/smart-sizing:1253x703",
                                       "/window-position:55x0",
                                       "/drive:本机传文件,/home/ana/Downloads/远程电脑传文件"};

// The same list goes to all three client kinds, so the kind alone decides between a request and
// none.
TEST(WindowRequest, FromTheListForTheClientsThatDoNotKeepIt) {
  const auto request = windowRequest(kFitted, ClientKind::FreeRdp3X11);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->window.width, 1253);
  EXPECT_EQ(request->window.height, 703);
  EXPECT_EQ(request->remote.width, 1280);
  EXPECT_EQ(request->remote.height, 718);
  EXPECT_EQ(request->x, 55);
  EXPECT_EQ(request->y, 0);
  EXPECT_TRUE(windowRequest(kFitted, ClientKind::FreeRdp3Sdl));
  // FreeRDP 2 keeps the size and place it is given.
  EXPECT_FALSE(windowRequest(kFitted, ClientKind::FreeRdp2X11));

  struct Row {
    const char* what;
    std::vector<std::string> args;
    bool asked;
    // Compared only when a request is made; empty means that the request leaves the place open.
    std::optional<int> x;
  };
  // A bad size and a bad place weigh differently. Without two usable sizes there is no request at
  // all: 70000 is above 65535, so that row gives nothing. A place that cannot be used is merely
  // left out: -5x0 still gives a request, with x empty.
  const std::vector<Row> rows = {
      {"the list of a window that fits", {"/size:1280x800", "/smart-sizing"}, false, {}},
      {"no remote size", {"/smart-sizing:1253x703"}, false, {}},
      {"no place", {"/size:1280x718", "/smart-sizing:1212x680"}, true, {}},
      {"the last of each counts",
       {"/size:1024x768", "/size:1280x718", "/smart-sizing:1x1", "/smart-sizing:1253x703",
        "/window-position:9x9", "/window-position:55x0"},
       true,
       55},
      {"a size of 0", {"/size:1280x718", "/smart-sizing:0x703"}, false, {}},
      {"a size past 16 bits", {"/size:1280x718", "/smart-sizing:70000x703"}, false, {}},
      {"signs and blanks", {"/size:1280x718", "/smart-sizing:+1253x703 "}, false, {}},
      {"a negative place",
       {"/size:1280x718", "/smart-sizing:1253x703", "/window-position:-5x0"},
       true,
       {}},
      {"no x", {"/size:1280x718", "/smart-sizing:1253"}, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto got = windowRequest(row.args, ClientKind::FreeRdp3X11);
    EXPECT_EQ(got.has_value(), row.asked);
    if (got) {
      EXPECT_EQ(got->x, row.x);
    }
  }
}

// The remote size, 1280x718, is corrected whenever it is seen, while the asked size, 1253x703,
// needs placing only on a new window, which may have the right size but stand in the wrong place.
TEST(NeedsPlacing, NewSessionWindowsAndTheRemoteSizeAgainButNotTheUsersSize) {
  const auto request = windowRequest(kFitted, ClientKind::FreeRdp3X11);
  ASSERT_TRUE(request);
  struct Row {
    const char* what;
    WindowSize seen;
    // True when the window is seen for the first time, false when a known window has changed.
    bool first;
    bool place;
  };
  // Both dimensions must match: 1366x703 has the asked height but another width, so it is left as
  // the user made it.
  const std::vector<Row> rows = {
      {"a new window at the remote size (the SDL client's)", {1280, 718}, true, true},
      {"a new window at the asked size (xfreerdp3's, or the SDL client's second)",
       {1253, 703},
       true,
       true},
      {"a new window of another size (a dialog)", {600, 300}, true, false},
      {"the remote size again (a graphics reset)", {1280, 718}, false, true},
      {"already as asked", {1253, 703}, false, false},
      {"a size the user chose", {1000, 560}, false, false},
      {"maximised by the user", {1366, 703}, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(needsPlacing(*request, row.seen, row.first), row.place);
  }
}

}  // namespace
}  // namespace kestrune::client
