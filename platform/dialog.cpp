#include "platform/dialog.hpp"

namespace kestrune::platform {

namespace {

// The backends in the order they are tried; standard error is always there.
constexpr const common::DialogBackend* kBackends[] = {&programDialogs, &common::stderrDialogs};

}  // namespace

int runDialog(const common::Dialog& dialog) {
  for (const common::DialogBackend* backend : kBackends) {
    if (backend->available()) return backend->run(dialog);
  }
  return -1;
}

}  // namespace kestrune::platform
