// Opens the display and the toolkit, once per process, in the alert program.
#pragma once

namespace kestrune::helpers {

// Initialises GTK without the command line; false when no display can be
// opened. Later calls answer the first result.
bool gtkReady();

}  // namespace kestrune::helpers
