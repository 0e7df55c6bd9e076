#include "private_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace kestrune::harness {

std::string xvfbSkipReason() {
  if (std::system("command -v Xvfb >/dev/null 2>&1") == 0) return "";
  return "needs Xvfb (package xvfb; scripts/install-deps installs it)";
}

PrivateDisplay::PrivateDisplay() : PrivateDisplay(kScreenWidth, kScreenHeight) {}

PrivateDisplay::PrivateDisplay(int width, int height) {
  int ends[2];
  if (pipe(ends) != 0) return;
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  const std::string fd = std::to_string(ends[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_ = fork();
  if (pid_ == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    // Xvfb writes the number of the display it took to the descriptor. It
    // never resets when its last client goes, as a desktop's server that
    // always has clients never does: a reset between the launcher's look at
    // the display and its alert program's start would refuse the alert.
    // No key repeats (-r): on a busy machine a typed key's release can come
    // after the repeat delay, and the key would count twice. Only the
    // abstract socket, which is the network namespace's own (no socket file
    // in /tmp/.X11-unix, which every namespace shares: another namespace's
    // client could reach this screen through it, or another Xvfb of the same
    // number replace it).
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-r", "-screen", "0",
           screen.c_str(), "-nolisten", "tcp", "-nolisten", "unix", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  std::string number;
  pollfd wait{ends[0], POLLIN, 0};
  char c;
  while (poll(&wait, 1, 10'000) == 1 && read(ends[0], &c, 1) == 1 && c != '\n') number += c;
  close(ends[0]);
  if (!number.empty()) name_ = ":" + number;
}

PrivateDisplay::~PrivateDisplay() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::string useProgramDisplay() {
  if (std::string reason = xvfbSkipReason(); !reason.empty()) return reason;
  static PrivateDisplay display;
  if (display.name().empty()) return "could not start an Xvfb of the test's own";
  setenv("DISPLAY", display.name().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  return "";
}

bool waitsForInput(pid_t pid) {
  // The first field of /proc/PID/syscall is the number of the call the
  // thread is blocked in (x86-64: poll 7, ppoll 271), or "running".
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string call;
  file >> call;
  return call == "7" || call == "271";
}

}  // namespace kestrune::harness
