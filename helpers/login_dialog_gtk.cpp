// The sign-in dialog: the body, a user-name field and a masked password field
// that has the focus, "取消" and "连接". "连接" and Return in the password
// field act only once a password is typed.
#include <gtk/gtk.h>

#include "helpers/dialog_window.hpp"
#include "helpers/login_window.hpp"

namespace kestrune::helpers {
namespace {

constexpr const char* kCancelLabel = "取消";
constexpr const char* kConnectLabel = "连接";
constexpr const char* kUserLabel = "用户名";
constexpr const char* kPasswordLabel = "密码";
constexpr int kBodyChars = 46;

struct Fields {
  GtkDialog* dialog;
  GtkEntry* password;
};

bool hasPassword(GtkEntry* entry) {
  return gtk_entry_get_text_length(entry) > 0;
}

void onPasswordChanged(GtkEditable* editable, gpointer data) {
  auto* fields = static_cast<Fields*>(data);
  gtk_dialog_set_response_sensitive(fields->dialog, GTK_RESPONSE_ACCEPT,
                                    hasPassword(GTK_ENTRY(editable)));
}

void onPasswordActivate(GtkEntry* entry, gpointer data) {
  auto* fields = static_cast<Fields*>(data);
  if (hasPassword(entry)) gtk_dialog_response(fields->dialog, GTK_RESPONSE_ACCEPT);
}

GtkWidget* bodyLabel(const std::string& body) {
  GtkWidget* label = gtk_label_new(body.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), kBodyChars);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  gtk_label_set_selectable(GTK_LABEL(label), FALSE);
  return label;
}

GtkWidget* fieldLabel(const char* text) {
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(label), 1.0F);
  return label;
}

// The two fields in a grid, each with its label, the password masked.
GtkWidget* fieldGrid(GtkWidget* user, GtkWidget* password) {
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_widget_set_hexpand(user, TRUE);
  gtk_widget_set_hexpand(password, TRUE);
  gtk_grid_attach(GTK_GRID(grid), fieldLabel(kUserLabel), 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), user, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), fieldLabel(kPasswordLabel), 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), password, 1, 1, 1, 1);
  return grid;
}

GtkWidget* contentBox(const common::LoginDialog& login, GtkWidget* user, GtkWidget* password) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  gtk_container_set_border_width(GTK_CONTAINER(box), 16);
  gtk_box_pack_start(GTK_BOX(box), bodyLabel(login.body), FALSE, FALSE, 0);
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
  gtk_entry_set_text(GTK_ENTRY(user), login.username.c_str());
  GtkWidget* password = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(password), FALSE);
  gtk_entry_set_input_purpose(GTK_ENTRY(password), GTK_INPUT_PURPOSE_PASSWORD);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(dialog)),
                    contentBox(login, user, password));
  gtk_dialog_add_button(dialog, kCancelLabel, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(dialog, kConnectLabel, GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_response_sensitive(dialog, GTK_RESPONSE_ACCEPT, FALSE);
  Fields fields{dialog, GTK_ENTRY(password)};
  g_signal_connect(password, "changed", G_CALLBACK(onPasswordChanged), &fields);
  g_signal_connect(password, "activate", G_CALLBACK(onPasswordActivate), &fields);
  setUpDialogWindow(GTK_WINDOW(widget), login.title, login.body);
  gtk_window_set_keep_above(GTK_WINDOW(widget), TRUE);
  gtk_window_set_position(GTK_WINDOW(widget), GTK_WIN_POS_CENTER);
  gtk_widget_show_all(widget);
  gtk_widget_realize(widget);
  setIcccmTitle(widget, login.title);
  gtk_widget_grab_focus(password);
  // The user name's field took the focus first and selected its text.
  gtk_editable_select_region(GTK_EDITABLE(user), 0, 0);
  gtk_window_present(GTK_WINDOW(widget));
  const int response = gtk_dialog_run(dialog);
  std::optional<common::Credentials> answer;
  if (response == GTK_RESPONSE_ACCEPT && hasPassword(GTK_ENTRY(password))) {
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
