// The dialog backend on the desktop: a GtkMessageDialog run modally.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "helpers/dialog_gtk.hpp"
#include "helpers/dialog_window.hpp"
#include "helpers/gtk_init.hpp"

namespace kestrune::helpers {
namespace {

// Label of the single button of a dialog that names none: the word GTK's own
// Chinese translation gives its OK button.
constexpr const char* kDismissLabel = "确定";

// A body longer than this, in bytes or in lines, goes into a scrolled view
// of bounded size, so that the window and its button stay on the screen; a
// label would also lay out the whole text at once.
constexpr std::size_t kLabelBytes = 1000;
constexpr long kLabelLines = 15;
// The scrolled view: this wide, and this tall at most (never more than half
// the screen's height).
constexpr int kBodyWidth = 480;
constexpr int kBodyHeight = 320;
// The text view lays out one paragraph at once; a long paragraph is broken
// into pieces of about this many bytes so that each is laid out when it
// scrolls into view.
constexpr std::size_t kPieceBytes = 2000;

bool gtkAvailable() {
  return gtkReady();
}

bool isLongBody(const std::string& body) {
  return body.size() > kLabelBytes || std::count(body.begin(), body.end(), '\n') > kLabelLines;
}

// The body with a line feed after every piece of a long paragraph, cut only
// between UTF-8 sequences.
std::string inPieces(const std::string& body) {
  std::string out;
  out.reserve(body.size() + body.size() / kPieceBytes + 1);
  std::size_t run = 0;
  for (const char c : body) {
    const bool startsChar = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (run >= kPieceBytes && startsChar && c != '\n') {
      out.push_back('\n');
      run = 0;
    }
    out.push_back(c);
    run = c == '\n' ? 0 : run + 1;
  }
  return out;
}

int screenHeight() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return 0;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor == nullptr) return 0;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return area.height;
}

// Puts the body, as plain text in the launcher's language, into a read-only
// scrolled view below the title.
void addScrolledBody(GtkMessageDialog* dialog, const std::string& body) {
  const std::string text = inPieces(body);
  GtkTextBuffer* buffer = gtk_text_buffer_new(nullptr);
  GtkTextTag* language = gtk_text_buffer_create_tag(buffer, nullptr, "language", kTextLanguage,
                                                    static_cast<char*>(nullptr));
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  gtk_text_buffer_insert_with_tags(buffer, &end, text.c_str(), static_cast<int>(text.size()),
                                   language, static_cast<GtkTextTag*>(nullptr));
  GtkWidget* view = gtk_text_view_new_with_buffer(buffer);
  g_object_unref(buffer);
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  const int screen = screenHeight();
  const int height = screen > 0 ? std::min(kBodyHeight, screen / 2) : kBodyHeight;
  gtk_widget_set_size_request(scrolled, kBodyWidth, height);
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  GtkWidget* area = gtk_message_dialog_get_message_area(dialog);
  gtk_box_pack_start(GTK_BOX(area), scrolled, TRUE, TRUE, 0);
  gtk_widget_show_all(scrolled);
}

// The heading as the toolkit draws it above a secondary text, bold and
// larger; a scrolled body takes the secondary text's place.
void styleHeading(GtkMessageDialog* dialog) {
  GtkWidget* heading = nullptr;
  GtkWidget* area = gtk_message_dialog_get_message_area(dialog);
  GList* children = gtk_container_get_children(GTK_CONTAINER(area));
  if (children != nullptr && GTK_IS_LABEL(children->data)) heading = GTK_WIDGET(children->data);
  g_list_free(children);
  if (heading == nullptr) return;
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  pango_attr_list_insert(attributes, pango_attr_scale_new(PANGO_SCALE_LARGE));
  gtk_label_set_attributes(GTK_LABEL(heading), attributes);
  pango_attr_list_unref(attributes);
}

int gtkRun(const common::Dialog& dialog) {
  // Texts go through "%s" so that nothing in them is read as a format or as
  // markup.
  GtkWidget* widget =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL,
                             dialog.buttons.size() > 1 ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_WARNING,
                             GTK_BUTTONS_NONE, "%s", dialog.title.c_str());
  const bool longBody = isLongBody(dialog.body);
  if (longBody) {
    addScrolledBody(GTK_MESSAGE_DIALOG(widget), dialog.body);
    styleHeading(GTK_MESSAGE_DIALOG(widget));
  } else {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(widget), "%s", dialog.body.c_str());
  }
  if (dialog.buttons.empty()) {
    gtk_dialog_add_button(GTK_DIALOG(widget), kDismissLabel, 0);
  }
  for (std::size_t i = 0; i < dialog.buttons.size(); ++i) {
    gtk_dialog_add_button(GTK_DIALOG(widget), dialog.buttons[i].c_str(), static_cast<int>(i));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(widget), 0);
  gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
  // A long body is read from its view; the description holds a short one.
  setUpDialogWindow(GTK_WINDOW(widget), dialog.title, longBody ? "" : dialog.body);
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

const common::DialogBackend gtkDialogs{gtkAvailable, gtkRun};

}  // namespace kestrune::helpers
