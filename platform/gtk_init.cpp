#include "platform/gtk_init.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kestrune::platform {
namespace {

// Sets a variable for as long as the object lives, then puts back what was
// there, so that the RDP client inherits the environment the launcher was
// given.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Puts a variable back as it was when the object was made. GDK takes
// DESKTOP_STARTUP_ID out of the environment whenever it initialises; the RDP
// client inherits it unchanged all the same.
class KeptVariable {
 public:
  explicit KeptVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~KeptVariable() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
  }
  KeptVariable(const KeptVariable&) = delete;
  KeptVariable& operator=(const KeptVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

constexpr const char* kStartupId = "DESKTOP_STARTUP_ID";

// GDK picks an X visual through GLX when it opens the display unless GL is
// disabled, which loads the whole GL stack; the launcher draws nothing with
// GL.
bool openDisplay() {
  KeptVariable startupId(kStartupId);
  ScopedVariable noGl("GDK_GL", "disable");
  return gdk_init_check(nullptr, nullptr);
}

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

bool initialiseToolkit() {
  // The launcher formats its own numbers and texts; keep the C locale.
  gtk_disable_setlocale();
  const bool displayOpen = gdkReady();
  KeptVariable startupId(kStartupId);
  ScopedVariable noGl("GDK_GL", "disable");
  // With no session bus and no accessibility bus on the display, no
  // assistive technology can be listening; the accessibility bridge would
  // only look for a bus (and try to start one), so it stays off.
  std::optional<ScopedVariable> noBridge;
  if (displayOpen && !sessionBusReachable() && !accessibilityBusAnnounced()) {
    noBridge.emplace("NO_AT_BRIDGE", "1");
  }
  return gtk_init_check(nullptr, nullptr);
}

}  // namespace

bool gdkReady() {
  static const bool ready = openDisplay();
  return ready;
}

bool gtkReady() {
  static const bool ready = initialiseToolkit();
  return ready;
}

}  // namespace kestrune::platform
