// The launcher's alerts: shown by the bundle's alert program, or on standard
// error when no display can be reached.
#pragma once

#include "common/dialog_types.hpp"

namespace kestrune::platform {

// True when some display server can be reached (Wayland, then X11), so that
// the alert program can show a window.
bool displayReachable();

// A real window shown by the bundle's alert program, which the launcher
// starts and waits for; available when a display server can be reached.
extern const common::DialogBackend programDialogs;

// Shows the dialog with the first available backend: the alert program when
// a display can be reached, else standard error.
int runDialog(const common::Dialog& dialog);

// Replaces the process with the alert program showing `dialog`, which ends
// the process with status 1 once the dialog is dismissed. Returns only when
// no display can be reached or the program cannot be started.
void replaceWithFatalDialog(const common::Dialog& dialog);

}  // namespace kestrune::platform
