// The menu entry's names under each locale, looked up as the desktop does
// (GLib follows the desktop-entry rules for locale keys: LANG_COUNTRY, then
// LANG, then the key without a locale), and the window class that groups the
// session with it.
#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "client/freerdp.hpp"

namespace kestrune {
namespace {

struct Names {
  const char* name;
  const char* genericName;
  const char* comment;
};

constexpr Names kSimplified{"远程电脑", "远程桌面客户端", "打开你的 Kestrune 远程电脑"};
constexpr Names kTraditional{"遠程電腦", "遠程桌面客戶端", "打開你的 Kestrune 遠程電腦"};
constexpr Names kEnglish{"Remote Computer", "Remote Desktop Client",
                         "Open your Kestrune remote computers"};

struct LocaleCase {
  const char* locale;
  Names names;
};

void PrintTo(const LocaleCase& row, std::ostream* out) {
  *out << row.locale;
}

class DesktopEntry : public testing::TestWithParam<LocaleCase> {
 protected:
  void SetUp() override {
    GError* error = nullptr;
    ASSERT_TRUE(g_key_file_load_from_file(file_, KESTRUNE_DESKTOP_ENTRY,
                                          G_KEY_FILE_KEEP_TRANSLATIONS, &error))
        << (error != nullptr ? error->message : "");
  }
  void TearDown() override { g_key_file_free(file_); }

  std::string lookUp(const char* key, const char* locale) const {
    gchar* value = g_key_file_get_locale_string(file_, "Desktop Entry", key, locale, nullptr);
    std::string text = value != nullptr ? value : "";
    g_free(value);
    return text;
  }

  std::string plain(const char* key) const {
    gchar* value = g_key_file_get_string(file_, "Desktop Entry", key, nullptr);
    std::string text = value != nullptr ? value : "";
    g_free(value);
    return text;
  }

  GKeyFile* file_ = g_key_file_new();
};

TEST_P(DesktopEntry, NamesTheLauncherInTheLocalesScript) {
  const char* locale = GetParam().locale;
  EXPECT_EQ(lookUp("Name", locale), GetParam().names.name);
  EXPECT_EQ(lookUp("GenericName", locale), GetParam().names.genericName);
  EXPECT_EQ(lookUp("Comment", locale), GetParam().names.comment);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DesktopEntry,
    testing::Values(LocaleCase{"zh", kSimplified}, LocaleCase{"zh_CN", kSimplified},
                    LocaleCase{"zh_CN.UTF-8", kSimplified}, LocaleCase{"zh_SG", kSimplified},
                    LocaleCase{"zh_TW", kTraditional}, LocaleCase{"zh_TW.UTF-8", kTraditional},
                    LocaleCase{"zh_HK", kTraditional}, LocaleCase{"zh_MO", kTraditional},
                    LocaleCase{"en_US", kEnglish}, LocaleCase{"C", kEnglish},
                    LocaleCase{"ja_JP", kEnglish}),
    [](const auto& info) {
      std::string name = info.param.locale;
      for (char& c : name) {
        if (c == '.' || c == '-') c = '_';
      }
      return name;
    });

// A dock groups a window with the menu entry whose StartupWMClass is the
// window's class: the session window's, which the adapter gives FreeRDP.
TEST_F(DesktopEntry, ItsWindowClassIsTheOneTheSessionWindowGets) {
  EXPECT_EQ(plain("StartupWMClass"), client::kWindowClass);
}

}  // namespace
}  // namespace kestrune
