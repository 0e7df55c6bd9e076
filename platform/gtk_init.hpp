// Opens the display, and the toolkit, once per process when something first
// needs them.
#pragma once

namespace kestrune::platform {

// Opens GDK's default display without the command line, without GL and
// without the rest of the toolkit; enough to read the screens. False when no
// display can be opened. Later calls answer the first result.
bool gdkReady();

// Initialises GTK without the command line, on the display of `gdkReady`;
// false when no display can be opened. Later calls answer the first result.
bool gtkReady();

}  // namespace kestrune::platform
