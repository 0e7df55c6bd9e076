#include "platform/dialog.hpp"

namespace kestrune::platform {

int runDialog(const Dialog& dialog) {
  const DialogBackend& backend = programDialogs.available() ? programDialogs : stderrDialogs;
  return backend.run(dialog);
}

}  // namespace kestrune::platform
