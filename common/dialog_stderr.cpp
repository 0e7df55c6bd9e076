// The dialog backend for runs without a display.
#include <cstdio>

#include "common/dialog.hpp"

namespace kestrune::platform {
namespace {

bool stderrAvailable() {
  return true;
}

int stderrRun(const Dialog& dialog) {
  std::fprintf(stderr, "%s\n%s\n", dialog.title.c_str(), dialog.body.c_str());
  std::fflush(stderr);
  return 0;
}

}  // namespace

const DialogBackend stderrDialogs{stderrAvailable, stderrRun};

}  // namespace kestrune::platform
