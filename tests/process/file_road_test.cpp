// Opening a connection file, through the built launcher to the client start.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace kestrune::harness {
namespace {

const std::vector<std::string> kFixedHeadless{
    "/size:1280x800", "/smart-sizing", "/network:lan", "/gfx:AVC420",
    "/sound",         "/clipboard",    "+multitransport", "/sec:nla",
    "+auto-reconnect", "/auto-reconnect-max-retries:15", "/log-level:WARN",
};

TEST(FileRoad, ClientGetsTheCopyAndTheFixedArgumentsThroughThePipe) {
  Bundle bundle;
  const fs::path opened = bundle.root() / "work" / "office.rdp";
  writeFile(opened, "full address:s:host.example\n");

  const Outcome run = bundle.run({opened.string()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const auto record = bundle.clientRecord();
  ASSERT_TRUE(record);

  const fs::path copy = bundle.supportFolder() / "last.rdp";
  EXPECT_EQ(readFile(copy), "full address:s:host.example\n");
  ASSERT_EQ(record->argv.size(), 2u);
  EXPECT_EQ(record->argv[0], bundle.client().string());
  EXPECT_TRUE(record->argv[1].starts_with("/args-from:fd:")) << record->argv[1];
  EXPECT_TRUE(record->ended);

  std::vector<std::string> expected{copy.string()};
  expected.insert(expected.end(), kFixedHeadless.begin(), kFixedHeadless.end());
  expected.push_back("/drive:本机传文件," + (bundle.downloads() / "远程电脑传文件").string());
  EXPECT_EQ(handoverArgs(record->handover), expected);
}

}  // namespace
}  // namespace kestrune::harness
