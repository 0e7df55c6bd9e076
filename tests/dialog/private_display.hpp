// An Xvfb server of one test's own, on a free display: keys typed into one
// test's window can never reach another test's, a window that comes to the
// front takes no other test's focus, and the screen has a known size.
#pragma once

#include <sys/types.h>

#include <string>

namespace kestrune::harness {

inline constexpr int kScreenWidth = 1512;
inline constexpr int kScreenHeight = 982;

// "" when Xvfb is installed, so that a test can start a display of its own;
// else the reason to skip.
std::string xvfbSkipReason();

class PrivateDisplay {
 public:
  PrivateDisplay();  // a kScreenWidth x kScreenHeight screen
  PrivateDisplay(int width, int height);
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// For a test program that opens GTK itself, which opens its display once
// per process: one private display for all of the program's cases, named in
// DISPLAY (WAYLAND_DISPLAY unset), so that its windows take no other test's
// focus. "" when it is there, else the reason to skip.
std::string useProgramDisplay();

// True when the process's main thread is blocked in poll or ppoll, as a
// toolkit's main loop is while it waits for input and nothing else is due.
bool waitsForInput(pid_t pid);

}  // namespace kestrune::harness
