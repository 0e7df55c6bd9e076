#include "platform/dialog.hpp"

namespace kestrune::platform {

int runDialog(const Dialog& dialog) {
  const DialogBackend& backend = gtkDialogs.available() ? gtkDialogs : stderrDialogs;
  return backend.run(dialog);
}

}  // namespace kestrune::platform
