// Tunnel interfaces and the network warning.
#include "connect/tunnel_warning.hpp"
#include "tests/process/expected_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune::connect {
namespace {

TEST(IsTunnelInterface, CaseSensitivePrefixTest) {
  struct Row {
    const char* name;
    bool tunnel;
  };
  // The match is anchored at the first character and needs no digit after the prefix, so "tunnel"
  // and "wgvpn" count, while "xtun0" and " tun0" do not. Names cut short, such as "ipse", and the
  // empty name must give false.
  const std::vector<Row> rows = {
      {"utun3", true}, {"tun0", true},   {"tap1", true},     {"ipsec0", true}, {"ppp0", true},
      {"gif0", true},  {"wg0", true},    {"utun", true},     {"wg", true},     {"tunnel", true},
      {"wgvpn", true}, {"en0", false},   {"lo0", false},     {"lo", false},    {"bridge100", false},
      {"eth0", false}, {"wlan0", false}, {"docker0", false}, {"veth1", false}, {"", false},
      {"Tun0", false}, {"UTUN3", false}, {"WG0", false},     {"xtun0", false}, {" tun0", false},
      {"ut", false},   {"ipse", false},  {"pp0", false},     {"gi", false},    {"w", false},
      {"ta", false},
  };
  for (const Row& row : rows) {
    // Adds the interface name to a failure, since the expectation's text is the same for every
    // row.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(isTunnelInterface(row.name), row.tunnel);
  }
}

TEST(NetworkWarning, TitleTwoParagraphsAndConnectAnywayFirst) {
  const common::Dialog warning = networkWarning();
  EXPECT_EQ(warning.title, harness::expected::kAlertTitle);
  EXPECT_EQ(warning.body, harness::expected::kWarningBody);
  // Vector equality also checks order and count. The extra parentheses keep the macro from
  // splitting its arguments at the comma inside the braces.
  EXPECT_EQ(warning.buttons, (std::vector<std::string>{"仍然连接", "先不连"}));
}

}  // namespace
}  // namespace kestrune::connect
