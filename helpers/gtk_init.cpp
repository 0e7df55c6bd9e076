#include "helpers/gtk_init.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace kestrune::helpers {
namespace {

bool sessionBusReachable() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  struct stat info {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// True when the display announces an accessibility bus on its root window.
bool accessibilityBusAnnounced() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const Atom name = XInternAtom(x, "AT_SPI_BUS", True);
  if (name == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* value = nullptr;
  const bool found =
      XGetWindowProperty(x, DefaultRootWindow(x), name, 0, 1024, False, AnyPropertyType, &type,
                         &format, &items, &after, &value) == Success &&
      type != None;
  if (value != nullptr) XFree(value);
  return found;
}

// The alert program starts nothing after its dialog, so what it sets in its
// environment goes nowhere else.
bool initialiseToolkit() {
  // The dialog's texts come formatted; keep the C locale.
  gtk_disable_setlocale();
  // GDK picks an X visual through GLX when it opens the display unless GL is
  // disabled, which loads the whole GL stack; a dialog draws nothing with GL.
  setenv("GDK_GL", "disable", 1);
  // Only the desktop's own display servers: with neither, GDK would try its
  // broadway backend, which looks for a broadway server under ~/.cache and
  // makes that folder in the user's home.
  gdk_set_allowed_backends("wayland,x11");
  if (!gdk_init_check(nullptr, nullptr)) return false;
  // The windows belong to the launcher: its name is their class and
  // application id. Named only now, after the display is open: GDK makes
  // the class from the name each time it parses its arguments (again in
  // gtk_init_check) and drops the copy it made before.
  g_set_prgname("kestrune");
  // With no session bus and no accessibility bus on the display, no
  // assistive technology can be listening; the accessibility bridge would
  // only look for a bus (and try to start one), so it stays off.
  if (!sessionBusReachable() && !accessibilityBusAnnounced()) setenv("NO_AT_BRIDGE", "1", 1);
  return gtk_init_check(nullptr, nullptr);
}

}  // namespace

bool gtkReady() {
  static const bool ready = initialiseToolkit();
  return ready;
}

}  // namespace kestrune::helpers
