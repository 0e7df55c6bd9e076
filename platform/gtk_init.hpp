// Opens the toolkit once per process, when the first window or screen query
// needs it.
#pragma once

namespace kestrune::platform {

// Initialises GTK without the command line; false when no display can be
// opened. Safe to call again: later calls answer the first result.
bool gtkReady();

}  // namespace kestrune::platform
