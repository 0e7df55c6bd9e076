// Bundle settings read from the Info.json document, and the support folder.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/settings.hpp"
#include "base/support_folder.hpp"

namespace kestrune::base {
namespace {

// Checks how a setting is looked up in a JSON text and how the support folder's path is built from
// a home folder. settingFrom has a single answer for each way of failing, no value, whether the
// document is broken, is no object, lacks the key or holds something other than text.
TEST(SettingFrom, OnlyTextValuesCount) {
  struct Row {
    std::string document;
    std::string key;
    std::optional<std::string> value;
  };
  // An empty string is a value and must not turn into an absent one. Keys are compared with case,
  // and a document cut off before its closing brace gives nothing, although the pair in it is
  // complete.
  const std::vector<Row> rows = {
      {R"({"KestruneWeb":"https://kestrune.example/"})", "KestruneWeb",
       "https://kestrune.example/"},
      {R"({"KestruneWeb":"https://w","KestruneAPI":"https://a"})", "KestruneAPI", "https://a"},
      {R"({"KestruneWeb":""})", "KestruneWeb", ""},
      {R"({"KestruneWeb":"网站"})", "KestruneWeb", "网站"},
      {R"({"KestruneWeb":5})", "KestruneWeb", std::nullopt},
      {R"({"KestruneWeb":true})", "KestruneWeb", std::nullopt},
      {R"({"KestruneWeb":null})", "KestruneWeb", std::nullopt},
      {R"({"KestruneWeb":["https://w"]})", "KestruneWeb", std::nullopt},
      {R"({"KestruneWeb":{"a":"b"}})", "KestruneWeb", std::nullopt},
      {R"({"KestruneAPI":"https://a"})", "KestruneWeb", std::nullopt},
      {R"({"kestruneweb":"https://w"})", "KestruneWeb", std::nullopt},
      {R"(["KestruneWeb","https://w"])", "KestruneWeb", std::nullopt},
      {R"("KestruneWeb")", "KestruneWeb", std::nullopt},
      {R"({"KestruneWeb":"https://w")", "KestruneWeb", std::nullopt},
      {"", "KestruneWeb", std::nullopt},
      {"not json", "KestruneWeb", std::nullopt},
      // A NUL byte makes the document no JSON, not the object before it.
      {R"({"KestruneWeb":"https://w"})" + std::string(1, '\0') + "x", "KestruneWeb", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.document + " / " + row.key);
    EXPECT_EQ(settingFrom(row.document, row.key), row.value);
  }
}

TEST(SettingFrom, SettingNamesAreTheBundleKeys) {
  // The rows above spell the keys out, so only these two lines tie the constants to them.
  // EXPECT_STREQ compares the characters, not the pointers.
  EXPECT_STREQ(kWebSetting, "KestruneWeb");
  EXPECT_STREQ(kApiSetting, "KestruneAPI");
}

TEST(SupportFolderUnder, IsTheKestruneFolderUnderHome) {
  EXPECT_EQ(supportFolderUnder("/home/ana"), "/home/ana/Library/Application Support/Kestrune");
  // A trailing slash changes nothing; simply appending "/Library" would give two slashes here.
  EXPECT_EQ(supportFolderUnder("/home/ana/"), "/home/ana/Library/Application Support/Kestrune");
  EXPECT_EQ(supportFolderUnder("/home/a,b"), "/home/a,b/Library/Application Support/Kestrune");
}

}  // namespace
}  // namespace kestrune::base
