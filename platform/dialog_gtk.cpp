// The dialog backend on the desktop: a GtkMessageDialog run modally.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstring>

#include "platform/dialog.hpp"
#include "platform/gtk_init.hpp"

namespace kestrune::platform {
namespace {

// Label of the single button of a dialog that names none: the word GTK's own
// Chinese translation gives its OK button.
constexpr const char* kDismissLabel = "确定";

// The language of every text the launcher shows. Without it fontconfig picks
// the CJK font for the user's locale, and under any locale but Chinese the
// Han characters come out in their Japanese (or Korean) forms.
constexpr const char* kTextLanguage = "zh-cn";

bool gtkAvailable() {
  return gtkReady();
}

void markLanguage(GtkWidget* widget, gpointer language) {
  if (GTK_IS_LABEL(widget)) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes,
                           pango_attr_language_new(static_cast<PangoLanguage*>(language)));
    gtk_label_set_attributes(GTK_LABEL(widget), attributes);
    pango_attr_list_unref(attributes);
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), markLanguage, language);
}

// GDK writes the ICCCM title (WM_NAME, WM_ICON_NAME) only when it can convert
// the title to the locale's encoding, which the launcher's C locale cannot
// hold; the UTF-8 form serves every locale.
void setIcccmTitle(GtkWidget* window, const std::string& title) {
  GdkWindow* surface = gtk_widget_get_window(window);
  if (surface == nullptr || !GDK_IS_X11_WINDOW(surface)) return;
  Display* display = GDK_WINDOW_XDISPLAY(surface);
  const Window xid = GDK_WINDOW_XID(surface);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const auto* bytes = reinterpret_cast<const unsigned char*>(title.c_str());
  const int length = static_cast<int>(std::strlen(title.c_str()));
  for (const Atom name : {XA_WM_NAME, XA_WM_ICON_NAME}) {
    XChangeProperty(display, xid, name, utf8, 8, PropModeReplace, bytes, length);
  }
}

int gtkRun(const Dialog& dialog) {
  // Texts go through "%s" so that nothing in them is read as a format or as
  // markup.
  GtkWidget* widget =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL,
                             dialog.buttons.size() > 1 ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_WARNING,
                             GTK_BUTTONS_NONE, "%s", dialog.title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(widget), "%s", dialog.body.c_str());
  if (dialog.buttons.empty()) {
    gtk_dialog_add_button(GTK_DIALOG(widget), kDismissLabel, 0);
  }
  for (std::size_t i = 0; i < dialog.buttons.size(); ++i) {
    gtk_dialog_add_button(GTK_DIALOG(widget), dialog.buttons[i].c_str(), static_cast<int>(i));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(widget), 0);
  markLanguage(widget, pango_language_from_string(kTextLanguage));
  gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(widget), TRUE);
  gtk_window_set_position(GTK_WINDOW(widget), GTK_WIN_POS_CENTER);
  gtk_widget_realize(widget);
  setIcccmTitle(widget, dialog.title);
  gtk_window_present(GTK_WINDOW(widget));
  const int response = gtk_dialog_run(GTK_DIALOG(widget));
  gtk_widget_destroy(widget);
  while (gtk_events_pending()) gtk_main_iteration();
  const auto count = static_cast<int>(dialog.buttons.empty() ? 1 : dialog.buttons.size());
  return response >= 0 && response < count ? response : -1;
}

}  // namespace

const DialogBackend gtkDialogs{gtkAvailable, gtkRun};

}  // namespace kestrune::platform
