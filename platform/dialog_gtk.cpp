// The dialog backend on the desktop: a GtkMessageDialog run modally.
#include <gtk/gtk.h>

#include "platform/dialog.hpp"
#include "platform/gtk_init.hpp"

namespace kestrune::platform {
namespace {

// Label of the single button of a dialog that names none.
constexpr const char* kDismissLabel = "好";

bool gtkAvailable() {
  return gtkReady();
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
  gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(widget), TRUE);
  gtk_window_set_position(GTK_WINDOW(widget), GTK_WIN_POS_CENTER);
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
