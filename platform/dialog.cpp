#include "platform/dialog.hpp"

namespace kestrune::platform {

namespace {

// The backends in the order they are tried; standard error is always there.
constexpr const DialogBackend* kBackends[] = {&programDialogs, &stderrDialogs};

}  // namespace

int runDialog(const Dialog& dialog) {
  for (const DialogBackend* backend : kBackends) {
    if (backend->available()) return backend->run(dialog);
  }
  return -1;
}

}  // namespace kestrune::platform
