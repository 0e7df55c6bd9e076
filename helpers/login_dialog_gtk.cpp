// The sign-in dialog: the body, a user-name field and a masked password field,
// "取消" and "连接". The focus starts in the password field, or in the
// user-name field when the file gave no user name; "连接" and Return act only
// once both are typed. The body's first paragraph wraps; every later line is
// one line of its own, cut in the middle when the screen's work area is too
// narrow for it, so that no value can break into a line that looks like
// another, and the dialog never grows past the work area.
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/split.hpp"
#include "helpers/dialog_window.hpp"
#include "helpers/login_window.hpp"

namespace kestrune::helpers {
namespace {

constexpr const char* kCancelLabel = "取消";
constexpr const char* kConnectLabel = "连接";
constexpr const char* kUserLabel = "用户名";
constexpr const char* kPasswordLabel = "密码";
constexpr int kBodyChars = 46;
// A value's line: its label and a value of kShownUnits.
constexpr int kValueChars = 76;
constexpr int kBorder = 16;
// Room the window manager's frame and the dialog's own margins take.
constexpr int kFrameRoom = 64;

struct Fields {
  GtkDialog* dialog;
  GtkEntry* user;
  GtkEntry* password;
};

// UTF-16 units, as the launcher counts its limits.
std::size_t utf16Units(const char* utf8) {
  std::size_t units = 0;
  for (const gchar* at = utf8; *at != '\0'; at = g_utf8_next_char(at)) {
    units += g_utf8_get_char(at) >= 0x10000 ? 2 : 1;
  }
  return units;
}

bool filled(GtkEntry* entry, std::size_t units) {
  return gtk_entry_get_text_length(entry) > 0 && utf16Units(gtk_entry_get_text(entry)) <= units;
}

bool canConnect(const Fields& fields) {
  return filled(fields.user, common::kUserNameUnits) &&
         filled(fields.password, common::kPasswordUnits);
}

void onChanged(GtkEditable*, gpointer data) {
  const auto* fields = static_cast<Fields*>(data);
  gtk_dialog_set_response_sensitive(fields->dialog, GTK_RESPONSE_ACCEPT, canConnect(*fields));
}

// Return connects once both fields are typed; in the user-name field it
// else goes on to the password.
void onActivate(GtkEntry* entry, gpointer data) {
  const auto* fields = static_cast<Fields*>(data);
  if (canConnect(*fields)) {
    gtk_dialog_response(fields->dialog, GTK_RESPONSE_ACCEPT);
  } else if (entry == fields->user) {
    gtk_widget_grab_focus(GTK_WIDGET(fields->password));
  }
}

// The widest a line of the body may be, in the label's characters: what the
// work area of the monitor leaves, at most `most`.
int lineChars(GtkWidget* window, int most) {
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return most;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  PangoContext* context = gtk_widget_get_pango_context(window);
  PangoFontMetrics* metrics = pango_context_get_metrics(
      context, pango_context_get_font_description(context), pango_context_get_language(context));
  const int charWidth = std::max(pango_font_metrics_get_approximate_char_width(metrics),
                                 pango_font_metrics_get_approximate_digit_width(metrics));
  pango_font_metrics_unref(metrics);
  const int room = area.width - 2 * kBorder - kFrameRoom;
  if (charWidth <= 0) return most;
  return std::clamp(room * PANGO_SCALE / charWidth, 8, most);
}

GtkWidget* textLabel(const std::string& text, int chars, bool wrap) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), wrap);
  if (!wrap) gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), chars);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  gtk_label_set_selectable(GTK_LABEL(label), FALSE);
  return label;
}

// The body's paragraphs: the second holds the values, each line a label of
// its own that never wraps; the others are the launcher's own texts and
// wrap.
GtkWidget* bodyBox(const std::string& body, GtkWidget* window) {
  const int textChars = lineChars(window, kBodyChars);
  const int valueChars = lineChars(window, kValueChars);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  std::string_view rest = body;
  for (int paragraph = 0;; ++paragraph) {
    const auto end = rest.find("\n\n");
    const std::string_view text = rest.substr(0, end);
    GtkWidget* part = nullptr;
    if (paragraph == 1) {
      part = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
      for (const std::string_view line : common::splitAll(text, '\n')) {
        gtk_box_pack_start(GTK_BOX(part), textLabel(std::string(line), valueChars, false), FALSE,
                           FALSE, 0);
      }
    } else {
      part = textLabel(std::string(text), textChars, true);
    }
    gtk_box_pack_start(GTK_BOX(box), part, FALSE, FALSE, 0);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 2);
  }
  return box;
}

// A field's label, which names the field for assistive technology too.
GtkWidget* fieldLabel(const char* text, GtkWidget* field) {
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(label), 1.0F);
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), field);
  if (AtkObject* accessible = gtk_widget_get_accessible(field)) {
    atk_object_set_name(accessible, text);
  }
  return label;
}

// The two fields in a grid, each with its label, the password masked.
GtkWidget* fieldGrid(GtkWidget* user, GtkWidget* password) {
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_widget_set_hexpand(user, TRUE);
  gtk_widget_set_hexpand(password, TRUE);
  gtk_grid_attach(GTK_GRID(grid), fieldLabel(kUserLabel, user), 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), user, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), fieldLabel(kPasswordLabel, password), 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), password, 1, 1, 1, 1);
  return grid;
}

GtkWidget* contentBox(const common::LoginDialog& login, GtkWidget* window, GtkWidget* user,
                      GtkWidget* password) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  gtk_container_set_border_width(GTK_CONTAINER(box), kBorder);
  gtk_box_pack_start(GTK_BOX(box), bodyBox(login.body, window), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), fieldGrid(user, password), FALSE, FALSE, 0);
  return box;
}

}  // namespace

std::optional<common::Credentials> runLoginWindow(const common::LoginDialog& login) {
  GtkWidget* widget = gtk_dialog_new();
  GtkDialog* dialog = GTK_DIALOG(widget);
  gtk_window_set_title(GTK_WINDOW(widget), login.title.c_str());
  gtk_window_set_modal(GTK_WINDOW(widget), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(widget), FALSE);
  GtkWidget* user = gtk_entry_new();
  // The entries' limits count characters; the launcher's, UTF-16 units,
  // which canConnect checks too.
  gtk_entry_set_max_length(GTK_ENTRY(user), static_cast<gint>(common::kUserNameUnits));
  gtk_entry_set_text(GTK_ENTRY(user), login.username.c_str());
  GtkWidget* password = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(password), FALSE);
  gtk_entry_set_input_purpose(GTK_ENTRY(password), GTK_INPUT_PURPOSE_PASSWORD);
  gtk_entry_set_max_length(GTK_ENTRY(password), static_cast<gint>(common::kPasswordUnits));
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(dialog)),
                    contentBox(login, widget, user, password));
  gtk_dialog_add_button(dialog, kCancelLabel, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(dialog, kConnectLabel, GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_response_sensitive(dialog, GTK_RESPONSE_ACCEPT, FALSE);
  Fields fields{dialog, GTK_ENTRY(user), GTK_ENTRY(password)};
  for (GtkWidget* entry : {user, password}) {
    g_signal_connect(entry, "changed", G_CALLBACK(onChanged), &fields);
    g_signal_connect(entry, "activate", G_CALLBACK(onActivate), &fields);
  }
  setUpDialogWindow(GTK_WINDOW(widget), login.title, login.body);
  gtk_window_set_keep_above(GTK_WINDOW(widget), TRUE);
  gtk_window_set_position(GTK_WINDOW(widget), GTK_WIN_POS_CENTER);
  gtk_widget_show_all(widget);
  gtk_widget_realize(widget);
  setIcccmTitle(widget, login.title);
  gtk_widget_grab_focus(login.username.empty() ? user : password);
  // The user name's field took the focus first and selected its text.
  gtk_editable_select_region(GTK_EDITABLE(user), 0, 0);
  gtk_window_present(GTK_WINDOW(widget));
  const int response = gtk_dialog_run(dialog);
  std::optional<common::Credentials> answer;
  if (response == GTK_RESPONSE_ACCEPT && canConnect(fields)) {
    answer = common::Credentials{gtk_entry_get_text(GTK_ENTRY(user)),
                                 gtk_entry_get_text(GTK_ENTRY(password))};
  }
  // The entry's own buffer is wiped before the window goes.
  gtk_entry_set_text(GTK_ENTRY(password), "");
  gtk_widget_destroy(widget);
  while (gtk_events_pending()) gtk_main_iteration();
  return answer;
}

}  // namespace kestrune::helpers
