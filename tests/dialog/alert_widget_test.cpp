// The fatal alert's window as GTK builds it in the alert program: title,
// heading, the body as plain text (never markup) and one default button.
// Needs a display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/alert.hpp"
#include "helpers/dialog_gtk.hpp"
#include "platform/dialog.hpp"
#include "private_display.hpp"
#include "tests/process/expected_texts.hpp"

// In a sanitizer build: Fontconfig, which Pango loads to draw the text, keeps
// its font cache until the process exits.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace kestrune {
namespace {

// What the open alert showed, read while it runs.
struct Seen {
  bool found = false;
  std::string windowTitle;
  bool modal = false;
  std::string primary;
  bool primaryMarkup = true;
  std::vector<std::string> labels;  // the texts of the visible labels, in order
  std::vector<bool> labelMarkup;
  int buttons = 0;
  std::string buttonLabel;
  bool buttonIsDefault = false;
  // The heading's own attributes, as the label holds them.
  bool headingBold = false;
  bool headingLarger = false;
  std::string headingLanguage;
  std::string bodyLanguage;
  // What a screen reader is told first, and what the window says to a
  // taskbar.
  std::string accessibleName;
  std::string accessibleDescription;
  AtkRole accessibleRole = ATK_ROLE_INVALID;
  bool skipsTaskbar = true;
  bool skipsPager = true;
};

// What the label's attributes say about its whole text.
struct LabelStyle {
  bool bold = false;
  bool larger = false;
  std::string language;
};

gboolean readAttribute(PangoAttribute* attribute, gpointer data) {
  auto& style = *static_cast<LabelStyle*>(data);
  switch (attribute->klass->type) {
    case PANGO_ATTR_WEIGHT:
      style.bold = reinterpret_cast<PangoAttrInt*>(attribute)->value >= PANGO_WEIGHT_BOLD;
      break;
    case PANGO_ATTR_SCALE:
      style.larger = reinterpret_cast<PangoAttrFloat*>(attribute)->value > 1.0;
      break;
    case PANGO_ATTR_LANGUAGE:
      style.language =
          pango_language_to_string(reinterpret_cast<PangoAttrLanguage*>(attribute)->value);
      break;
    default:
      break;
  }
  return FALSE;
}

LabelStyle styleOf(GtkWidget* label) {
  LabelStyle style;
  if (PangoAttrList* attributes = gtk_label_get_attributes(GTK_LABEL(label))) {
    pango_attr_list_filter(attributes, readAttribute, &style);
  }
  return style;
}

void collect(GtkWidget* widget, Seen& seen, GtkWidget* window) {
  if (GTK_IS_BUTTON(widget)) {
    ++seen.buttons;
    seen.buttonLabel = gtk_button_get_label(GTK_BUTTON(widget));
    seen.buttonIsDefault = gtk_window_get_default_widget(GTK_WINDOW(window)) == widget;
    return;
  }
  if (GTK_IS_LABEL(widget) && gtk_widget_get_visible(widget)) {
    const LabelStyle style = styleOf(widget);
    if (seen.labels.empty()) {
      seen.headingBold = style.bold;
      seen.headingLarger = style.larger;
      seen.headingLanguage = style.language;
    } else if (seen.labels.size() == 1) {
      seen.bodyLanguage = style.language;
    }
    seen.labels.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    seen.labelMarkup.push_back(gtk_label_get_use_markup(GTK_LABEL(widget)));
  }
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr; child = child->next) {
      collect(GTK_WIDGET(child->data), seen, window);
    }
    g_list_free(children);
  }
}

gboolean inspectAndAnswer(gpointer data) {
  auto& seen = *static_cast<Seen*>(data);
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (!GTK_IS_MESSAGE_DIALOG(item->data) || !gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      continue;
    }
    GtkWidget* dialog = GTK_WIDGET(item->data);
    seen.found = true;
    seen.windowTitle = gtk_window_get_title(GTK_WINDOW(dialog));
    seen.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
    gchar* text = nullptr;
    gboolean markup = TRUE;
    g_object_get(dialog, "text", &text, "use-markup", &markup, nullptr);
    seen.primary = text != nullptr ? text : "";
    seen.primaryMarkup = markup;
    g_free(text);
    collect(dialog, seen, dialog);
    AtkObject* accessible = gtk_widget_get_accessible(dialog);
    seen.accessibleName = atk_object_get_name(accessible) ? atk_object_get_name(accessible) : "";
    seen.accessibleDescription =
        atk_object_get_description(accessible) ? atk_object_get_description(accessible) : "";
    seen.accessibleRole = atk_object_get_role(accessible);
    seen.skipsTaskbar = gtk_window_get_skip_taskbar_hint(GTK_WINDOW(dialog));
    seen.skipsPager = gtk_window_get_skip_pager_hint(GTK_WINDOW(dialog));
    gtk_dialog_response(GTK_DIALOG(dialog), 0);
  }
  g_list_free(windows);
  if (!seen.found) return G_SOURCE_CONTINUE;
  return G_SOURCE_REMOVE;
}

struct Body {
  const char* name;
  std::string text;
};

void PrintTo(const Body& body, std::ostream* out) {
  *out << body.name;
}

class AlertWidget : public testing::TestWithParam<Body> {
 protected:
  void SetUp() override {
    if (const auto reason = harness::useProgramDisplay(); !reason.empty()) GTEST_SKIP() << reason;
  }
};

TEST_P(AlertWidget, ShowsTheBodyAsPlainTextUnderTheTitle) {
  const std::string& body = GetParam().text;
  ASSERT_TRUE(helpers::gtkDialogs.available()) << "GTK could not open the display";
  Seen seen;
  const guint source = g_timeout_add(50, inspectAndAnswer, &seen);
  const int answer = helpers::gtkDialogs.run(base::fatalAlert(body));
  if (!seen.found) g_source_remove(source);
  ASSERT_TRUE(seen.found) << "no alert window appeared (could the display be opened?)";
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(seen.windowTitle, harness::expected::kAlertTitle);
  EXPECT_TRUE(seen.modal);
  EXPECT_EQ(seen.primary, harness::expected::kAlertTitle);
  EXPECT_FALSE(seen.primaryMarkup);
  // The heading, then the body, both plain labels; nothing else is shown
  // but the button's own label.
  ASSERT_GE(seen.labels.size(), 2u);
  EXPECT_EQ(seen.labels[0], harness::expected::kAlertTitle);
  EXPECT_EQ(seen.labels[1], body);
  EXPECT_FALSE(seen.labelMarkup[0]);
  EXPECT_FALSE(seen.labelMarkup[1]);
  EXPECT_EQ(seen.buttons, 1);
  // The desktop's own word for OK in Chinese (GTK's translation of its OK).
  EXPECT_EQ(seen.buttonLabel, "确定");
  EXPECT_TRUE(seen.buttonIsDefault);
  // The heading keeps the dialog's bold, larger style beside the language
  // mark, which the body carries too.
  EXPECT_TRUE(seen.headingBold);
  EXPECT_TRUE(seen.headingLarger);
  EXPECT_EQ(seen.headingLanguage, "zh-cn");
  EXPECT_EQ(seen.bodyLanguage, "zh-cn");
  // A screen reader hears the title and the message, not the toolkit's
  // untranslated "Warning".
  EXPECT_EQ(seen.accessibleName, harness::expected::kAlertTitle);
  EXPECT_EQ(seen.accessibleDescription, body);
  EXPECT_EQ(seen.accessibleRole, ATK_ROLE_ALERT);
  // No parent window: the taskbar and the window switcher list it.
  EXPECT_FALSE(seen.skipsTaskbar);
  EXPECT_FALSE(seen.skipsPager);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, AlertWidget,
    testing::Values(Body{"Bold", "<b>x</b>"},
                    Body{"Entities", "a & b <i>not italic</i> &amp; &lt;"},
                    Body{"FormatSigns", "%s %d %n %%"},
                    Body{"Paragraphs", "第一段。\n\n第二段：<span foreground=\"red\">红</span>"},
                    Body{"NoLinkText", harness::expected::kNoLinkAlert}),
    [](const auto& info) { return std::string(info.param.name); });

// A long body goes into a scrolled view in place of the secondary text; the
// heading looks as it does above a short one, and the window's description
// is left to the view, which a screen reader reads when it has the focus.
class LongAlertWidget : public AlertWidget {};

TEST_P(LongAlertWidget, KeepsTheHeadingsStyle) {
  ASSERT_TRUE(helpers::gtkDialogs.available()) << "GTK could not open the display";
  Seen seen;
  const guint source = g_timeout_add(50, inspectAndAnswer, &seen);
  const int answer = helpers::gtkDialogs.run(base::fatalAlert(GetParam().text));
  if (!seen.found) g_source_remove(source);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(answer, 0);
  ASSERT_FALSE(seen.labels.empty());
  EXPECT_EQ(seen.labels[0], harness::expected::kAlertTitle);
  EXPECT_TRUE(seen.headingBold);
  EXPECT_TRUE(seen.headingLarger);
  EXPECT_EQ(seen.headingLanguage, "zh-cn");
  EXPECT_EQ(seen.accessibleName, harness::expected::kAlertTitle);
  EXPECT_EQ(seen.accessibleDescription, "");
  EXPECT_FALSE(seen.skipsTaskbar);
}

std::string manyTimes(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

INSTANTIATE_TEST_SUITE_P(Bodies, LongAlertWidget,
                         testing::Values(Body{"ManyBytes", manyTimes("服务器维护中。", 100)},
                                         Body{"ManyLines", manyTimes("第几行\n", 20)}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune
