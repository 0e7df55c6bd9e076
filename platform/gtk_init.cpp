#include "platform/gtk_init.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kestrune::platform {
namespace {

// GDK picks an X visual through GLX at display start unless GL is disabled,
// which loads the whole GL stack; the launcher draws nothing with GL. The
// variable is restored afterwards so that the RDP client inherits the
// environment the launcher was given.
class ScopedGlDisabled {
 public:
  ScopedGlDisabled() {
    if (const char* old = std::getenv("GDK_GL")) saved_ = old;
    setenv("GDK_GL", "disable", 1);
  }
  ~ScopedGlDisabled() {
    if (saved_) {
      setenv("GDK_GL", saved_->c_str(), 1);
    } else {
      unsetenv("GDK_GL");
    }
  }
  ScopedGlDisabled(const ScopedGlDisabled&) = delete;
  ScopedGlDisabled& operator=(const ScopedGlDisabled&) = delete;

 private:
  std::optional<std::string> saved_;
};

bool initialise() {
  // The launcher formats its own numbers and texts; keep the C locale.
  gtk_disable_setlocale();
  ScopedGlDisabled noGl;
  return gtk_init_check(nullptr, nullptr);
}

}  // namespace

bool gtkReady() {
  static const bool ready = initialise();
  return ready;
}

}  // namespace kestrune::platform
