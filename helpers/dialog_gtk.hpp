// The alert program's dialogs, drawn by GTK.
#pragma once

#include "common/dialog.hpp"

namespace kestrune::platform {

// A real window on the desktop's display, drawn in this process by GTK: the
// bundle's alert program.
extern const DialogBackend gtkDialogs;

}  // namespace kestrune::platform
