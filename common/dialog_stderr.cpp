// The dialog backend for runs without a display.
#include <cstdio>

#include "common/dialog_types.hpp"

namespace kestrune::common {
namespace {

bool stderrAvailable() {
  return true;
}

int stderrRun(const Dialog& dialog) {
  printDialog(dialog.title, dialog.body);
  return 0;
}

}  // namespace

void printDialog(const std::string& title, const std::string& body) {
  std::fprintf(stderr, "%s\n%s\n", title.c_str(), body.c_str());
  std::fflush(stderr);
}

const DialogBackend stderrDialogs{stderrAvailable, stderrRun};

}  // namespace kestrune::common
