// The alert program's dialogs, drawn by GTK.
#pragma once

#include "common/dialog_types.hpp"

namespace kestrune::helpers {

// A real window on the desktop's display, drawn in this process by GTK: the
// bundle's alert program.
extern const common::DialogBackend gtkDialogs;

}  // namespace kestrune::helpers
