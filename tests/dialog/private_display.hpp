// An Xvfb server of one test's own, on a free display: keys typed into one
// test's window can never reach another test's, a window that comes to the
// front takes no other test's focus, and the screen has a known size.
#pragma once

#include <sys/types.h>

#include <string>

namespace kestrune::harness {

inline constexpr int kScreenWidth = 1512;
inline constexpr int kScreenHeight = 982;

// The display dialog tests run on, from KESTRUNE_TEST_DISPLAY (scripts/test
// starts an Xvfb and sets it); empty when the tests should skip.
std::string testDisplayGiven();

class PrivateDisplay {
 public:
  PrivateDisplay();  // a kScreenWidth x kScreenHeight screen
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace kestrune::harness
