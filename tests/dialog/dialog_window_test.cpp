// The pure parts of every dialog window's set-up: the language mark added to
// a label's own attributes, and where the bundle's copies of the icon are.
#include "helpers/dialog_window.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/process/harness.hpp"

namespace kestrune::helpers {
namespace {

namespace fs = std::filesystem;

std::vector<PangoAttrType> typesIn(PangoAttrList* list) {
  std::vector<PangoAttrType> types;
  pango_attr_list_filter(
      list,
      [](PangoAttribute* attribute, gpointer data) {
        static_cast<std::vector<PangoAttrType>*>(data)->push_back(attribute->klass->type);
        return FALSE;
      },
      &types);
  return types;
}

TEST(WithLanguage, AddsTheLanguageAndKeepsEveryAttribute) {
  PangoAttrList* heading = pango_attr_list_new();
  pango_attr_list_insert(heading, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  pango_attr_list_insert(heading, pango_attr_scale_new(PANGO_SCALE_LARGE));
  PangoAttrList* marked = withLanguage(heading);
  EXPECT_EQ(typesIn(marked),
            (std::vector<PangoAttrType>{PANGO_ATTR_WEIGHT, PANGO_ATTR_SCALE, PANGO_ATTR_LANGUAGE}));
  // The label's own list is left as it was.
  EXPECT_EQ(typesIn(heading), (std::vector<PangoAttrType>{PANGO_ATTR_WEIGHT, PANGO_ATTR_SCALE}));
  pango_attr_list_unref(marked);
  pango_attr_list_unref(heading);

  PangoAttrList* plain = withLanguage(nullptr);
  EXPECT_EQ(typesIn(plain), std::vector<PangoAttrType>{PANGO_ATTR_LANGUAGE});
  pango_attr_list_unref(plain);
}

// Where the bundle's copies lie: under its own share/icons (the build
// tree's bundle), else under the prefix it is installed in (PREFIX/lib/
// kestrune beside PREFIX/share/icons); largest first, only the sizes there.
struct IconPlace {
  const char* name;
  std::vector<std::string> inBundle;  // sizes under BUNDLE/share/icons
  std::vector<std::string> inPrefix;  // sizes under PREFIX/share/icons
  std::vector<std::string> found;     // "bundle/SIZE" or "prefix/SIZE"
};

void PrintTo(const IconPlace& row, std::ostream* out) {
  *out << row.name;
}

class BundleIconFiles : public testing::TestWithParam<IconPlace> {};

TEST_P(BundleIconFiles, PicksTheBundlesOwnFirstLargestFirst) {
  const harness::TempDir dir;
  const fs::path prefix = dir.path() / "usr";
  const fs::path bundle = prefix / "lib/kestrune";
  fs::create_directories(bundle / "bin");
  const auto place = [](const fs::path& share, const std::string& size) {
    const fs::path file = share / "icons/hicolor" / size / "apps/kestrune.png";
    harness::writeFile(file, "png");
    return file;
  };
  std::vector<fs::path> expected;
  for (const auto& size : GetParam().inBundle) place(bundle / "share", size);
  for (const auto& size : GetParam().inPrefix) place(prefix / "share", size);
  for (const auto& where : GetParam().found) {
    const auto slash = where.find('/');
    const std::string size = where.substr(slash + 1);
    expected.push_back(where.starts_with("bundle")
                           ? bundle / "share/icons/hicolor" / size / "apps/kestrune.png"
                           : bundle / "../../share/icons/hicolor" / size / "apps/kestrune.png");
  }
  EXPECT_EQ(bundleIconFiles(bundle), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BundleIconFiles,
    testing::Values(
        IconPlace{"InTheBundle",
                  {"16x16", "256x256", "48x48"},
                  {},
                  {"bundle/256x256", "bundle/48x48", "bundle/16x16"}},
        IconPlace{"InThePrefix", {}, {"32x32", "128x128"}, {"prefix/128x128", "prefix/32x32"}},
        IconPlace{"BundleBeforePrefix", {"64x64"}, {"256x256"}, {"bundle/64x64"}},
        IconPlace{"UnusedSizesOnly", {"22x22", "512x512"}, {"24x24"}, {}},
        IconPlace{"Nowhere", {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::helpers
