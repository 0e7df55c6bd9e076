// Whether a display can be reached is asked of the X server's socket
// without becoming its client: an X server with no other client resets when
// its last one leaves and refuses connections meanwhile, so a probe that set
// up a connection and left would make the alert program's own connection
// fail. A stand-in server on a display of the test's own tells what the
// probe sent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>

#include "platform/dialog.hpp"

namespace kestrune::platform {
namespace {

namespace fs = std::filesystem;

// The display takes its number as an X server does: its lock file made
// first, holding the process id, so that an X server starting meanwhile
// (another test's) passes the number by; the socket folder made when no
// server has made it yet.
class StandInServer {
 public:
  StandInServer() {
    ::mkdir("/tmp/.X11-unix", 01777);
    for (int n = 400; n < 500 && number_ < 0; ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      const int held = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
      if (held < 0) continue;
      const std::string pid = std::to_string(::getpid());
      const std::string line =
          std::string(10 - std::min<std::size_t>(10, pid.size()), ' ') + pid + "\n";
      const bool written =
          ::write(held, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      ::close(held);
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
      if (written && !fs::exists(path) && listenAt(path)) {
        number_ = n;
        path_ = path;
        lock_ = lock;
      } else {
        fs::remove(lock);
      }
    }
  }
  ~StandInServer() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) fs::remove(path_);
    if (!lock_.empty()) fs::remove(lock_);
  }
  int number() const { return number_; }

  // The bytes the first connection sent before it closed; nothing when none
  // came within a second.
  std::optional<std::string> firstConnection() const {
    pollfd waiting{fd_, POLLIN, 0};
    if (poll(&waiting, 1, 1000) != 1) return std::nullopt;
    const int client = accept(fd_, nullptr, nullptr);
    std::string bytes;
    char chunk[256];
    pollfd reading{client, POLLIN, 0};
    while (poll(&reading, 1, 300) == 1) {
      const ssize_t n = read(client, chunk, sizeof chunk);
      if (n <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
    close(client);
    return bytes;
  }

 private:
  bool listenAt(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(fd_, 4) == 0) {
      return true;
    }
    close(fd_);
    fd_ = -1;
    return false;
  }

  int fd_ = -1;
  int number_ = -1;
  std::string path_;
  std::string lock_;
};

TEST(DisplayProbe, ConnectsToTheSocketAndSendsNothing) {
  StandInServer server;
  if (::access("/tmp/.X11-unix", W_OK) != 0) GTEST_SKIP() << "cannot write to /tmp/.X11-unix";
  ASSERT_GE(server.number(), 0) << "no display number from 400 to 499 could be taken";
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_RUNTIME_DIR");
  setenv("DISPLAY", (":" + std::to_string(server.number())).c_str(), 1);
  // The stand-in answers nothing: a probe that waited for the server's
  // answer to a connection set-up would see the connection close instead.
  auto seen = std::async(std::launch::async, [&server] { return server.firstConnection(); });
  EXPECT_TRUE(displayReachable());
  const auto sent = seen.get();
  ASSERT_TRUE(sent) << "the probe did not connect";
  EXPECT_EQ(*sent, "") << "the probe began an X connection";
}

TEST(DisplayProbe, NothingListeningIsNoDisplay) {
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_RUNTIME_DIR");
  for (const char* display : {":499", "", "not a display"}) {
    SCOPED_TRACE(display);
    setenv("DISPLAY", display, 1);
    if (std::string(display) == ":499" && fs::exists("/tmp/.X11-unix/X499")) continue;
    EXPECT_FALSE(displayReachable());
  }
  unsetenv("DISPLAY");
  EXPECT_FALSE(displayReachable());
}

}  // namespace
}  // namespace kestrune::platform
