// The fonts the toolkit picks in the alert program for an alert's and the
// network warning's Chinese: Simplified Chinese forms whatever the user's
// locale. CTest runs
// this program once for each locale in KESTRUNE_FONT_LOCALE (C.UTF-8,
// zh_CN.UTF-8, ja_JP.UTF-8), with LANG and LC_ALL set to it; like the
// alert program, this one never calls setlocale, so the locale reaches only
// what reads the environment (fontconfig's default language among them).
// Needs a display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <locale.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/alert.hpp"
#include "connect/tunnel_warning.hpp"
#include "helpers/dialog_gtk.hpp"
#include "platform/dialog.hpp"
#include "private_display.hpp"
#include "report/exit_report.hpp"

// In a sanitizer build: Fontconfig, which Pango loads to draw the text, keeps
// its font cache until the process exits.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace kestrune {
namespace {

constexpr const char* kSimplifiedFont = "Noto Sans CJK SC";

// One stretch of a label's text drawn with one font.
struct DrawnRun {
  std::string text;
  std::string family;
};

bool holdsHan(const std::string& text) {
  for (const char* p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    if (g_unichar_get_script(g_utf8_get_char(p)) == G_UNICODE_SCRIPT_HAN) return true;
  }
  return false;
}

void collectRuns(GtkWidget* widget, gpointer data) {
  auto& runs = *static_cast<std::vector<DrawnRun>*>(data);
  if (GTK_IS_LABEL(widget) && gtk_widget_get_visible(widget)) {
    PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(widget));
    const char* text = pango_layout_get_text(layout);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
      PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
      if (run == nullptr) continue;
      PangoFontDescription* font = pango_font_describe(run->item->analysis.font);
      const char* family = pango_font_description_get_family(font);
      runs.push_back(
          {std::string(text + run->item->offset, static_cast<std::size_t>(run->item->length)),
           family != nullptr ? family : ""});
      pango_font_description_free(font);
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), collectRuns, data);
}

struct Seen {
  bool found = false;
  std::vector<DrawnRun> runs;
};

gboolean inspectAndAnswer(gpointer data) {
  auto& seen = *static_cast<Seen*>(data);
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (!GTK_IS_MESSAGE_DIALOG(item->data) || !gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      continue;
    }
    seen.found = true;
    collectRuns(GTK_WIDGET(item->data), &seen.runs);
    gtk_dialog_response(GTK_DIALOG(item->data), 0);
  }
  g_list_free(windows);
  return seen.found ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

struct Shown {
  const char* name;
  common::Dialog dialog;
};

void PrintTo(const Shown& shown, std::ostream* out) {
  *out << shown.name;
}

class ChineseFont : public testing::TestWithParam<Shown> {
 protected:
  void SetUp() override {
    if (const auto reason = harness::useProgramDisplay(); !reason.empty()) GTEST_SKIP() << reason;
    const char* wanted = std::getenv("KESTRUNE_FONT_LOCALE");
    ASSERT_NE(wanted, nullptr) << "run through CTest, which names the locale";
    // The locale must exist, so that the case is the one a user of it has.
    locale_t probe = newlocale(LC_ALL_MASK, wanted, nullptr);
    ASSERT_NE(probe, nullptr) << wanted << " is not generated (scripts/install-deps makes it)";
    freelocale(probe);
  }
};

TEST_P(ChineseFont, DrawsEveryHanCharacterWithTheSimplifiedChineseFont) {
  Seen seen;
  const guint source = g_timeout_add(50, inspectAndAnswer, &seen);
  ASSERT_TRUE(helpers::gtkDialogs.available()) << "GTK could not open the display";
  helpers::gtkDialogs.run(GetParam().dialog);
  if (!seen.found) g_source_remove(source);
  ASSERT_TRUE(seen.found) << "no dialog window appeared (could the display be opened?)";
  int han = 0;
  for (const DrawnRun& run : seen.runs) {
    if (!holdsHan(run.text)) continue;
    ++han;
    EXPECT_EQ(run.family, kSimplifiedFont)
        << "「" << run.text << "」 under " << std::getenv("KESTRUNE_FONT_LOCALE");
  }
  // The title, the body and, for the warning, both buttons.
  EXPECT_GE(han, GetParam().dialog.buttons.empty() ? 3 : 4);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ChineseFont,
    testing::Values(Shown{"NoLinkAlert", base::fatalAlert("请在网站「我的电脑」里点「连接」。")},
                    Shown{"ExitReportAlert", base::fatalAlert(*report::exitMessage(5, true))},
                    Shown{"NetworkWarning", connect::networkWarning()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune
