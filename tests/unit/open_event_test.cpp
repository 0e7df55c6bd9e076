// The open event taken from the command line, and the argument list for a
// connection file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "connect/event_items.hpp"
#include "connect/open_item.hpp"

namespace kestrune {
namespace {

using connect::OpenItem;

std::string workingFolder() {
  std::vector<char> buffer(4096);
  return getcwd(buffer.data(), buffer.size()) ? buffer.data() : "";
}

TEST(OpenEventFrom, ArgumentsBecomeLinksAndFilesInOrder) {
  const std::string cwd = workingFolder();
  ASSERT_FALSE(cwd.empty());
  struct Row {
    std::vector<std::string> arguments;
    std::vector<OpenItem> items;
  };
  const std::vector<Row> rows = {
      {{}, {}},
      {{"-psn_0_12345"}, {}},
      {{"--exited"}, {}},
      {{"kestrune://connect?t=abc"}, {{OpenItem::Kind::Link, "kestrune://connect?t=abc"}}},
      {{"other://connect?t=abc"}, {{OpenItem::Kind::Link, "other://connect?t=abc"}}},
      {{"/home/ana/Office.rdp"}, {{OpenItem::Kind::File, "/home/ana/Office.rdp"}}},
      {{"Office.rdp"}, {{OpenItem::Kind::File, cwd + "/Office.rdp"}}},
      {{"sub/any name.txt"}, {{OpenItem::Kind::File, cwd + "/sub/any name.txt"}}},
      {{"file:///tmp/Office.rdp"}, {{OpenItem::Kind::File, "/tmp/Office.rdp"}}},
      {{"file:///tmp/a%20b%E4%B8%AD.rdp"}, {{OpenItem::Kind::File, "/tmp/a b中.rdp"}}},
      {{"FILE:///tmp/Office.rdp"}, {{OpenItem::Kind::File, "/tmp/Office.rdp"}}},
      // Every file address is a file; one that names no local path is a file
      // that nothing can be read from.
      {{"file:relative"}, {{OpenItem::Kind::File, ""}}},
      {{"file://"}, {{OpenItem::Kind::File, ""}}},
      // A query or a fragment is not part of the path, on every GLib (2.74
      // gives no path for them, 2.84 drops them).
      {{"file:///tmp/Office.rdp#part"}, {{OpenItem::Kind::File, "/tmp/Office.rdp"}}},
      {{"file:///tmp/Office.rdp#"}, {{OpenItem::Kind::File, "/tmp/Office.rdp"}}},
      {{"file:///tmp/Office.rdp?part"}, {{OpenItem::Kind::File, "/tmp/Office.rdp"}}},
      {{"file:///tmp/Office.rdp?a=b#c"}, {{OpenItem::Kind::File, "/tmp/Office.rdp"}}},
      {{"file://localhost/tmp/Office.rdp#part"}, {{OpenItem::Kind::File, "/tmp/Office.rdp"}}},
      {{"file://localhost/tmp/Office.rdp"}, {{OpenItem::Kind::File, "/tmp/Office.rdp"}}},
      {{"file:///tmp/a%23b%3Fc.rdp"}, {{OpenItem::Kind::File, "/tmp/a#b?c.rdp"}}},
      {{"file://#part"}, {{OpenItem::Kind::File, ""}}},
      {{"file:///tmp/%zz.rdp#part"}, {{OpenItem::Kind::File, ""}}},
      {{"file:///tmp/a%2Fb.rdp"}, {{OpenItem::Kind::File, ""}}},
      {{"file:///tmp/%zz.rdp"}, {{OpenItem::Kind::File, ""}}},
      {{"-v", "kestrune://connect?t=a", "/tmp/b.rdp"},
       {{OpenItem::Kind::Link, "kestrune://connect?t=a"}, {OpenItem::Kind::File, "/tmp/b.rdp"}}},
      {{"/tmp/b.rdp", "kestrune://connect?t=a"},
       {{OpenItem::Kind::File, "/tmp/b.rdp"}, {OpenItem::Kind::Link, "kestrune://connect?t=a"}}},
  };
  for (const Row& row : rows) {
    std::string line;
    for (const auto& a : row.arguments) line += "[" + a + "]";
    SCOPED_TRACE(line);
    const std::vector<OpenItem> items = connect::openEventFrom(row.arguments);
    ASSERT_EQ(items.size(), row.items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].kind, row.items[i].kind) << "item " << i;
      EXPECT_EQ(items[i].text, row.items[i].text) << "item " << i;
    }
  }
}

}  // namespace
}  // namespace kestrune
