// The route check in network namespaces that the tests make: a veth end named
// like a tunnel carries 192.0.2.0/24 (and 2001:db8::/64), so the kernel's
// answer for a host there names that interface.
#include <gtest/gtest.h>

#include <sched.h>
#include <ostream>

#include "connect/tunnel_warning.hpp"
#include "connect_support.hpp"
#include "platform/route.hpp"

namespace kestrune::connect_test {
namespace {

using harness::ApiServer;
using harness::headlessAlert;

// Asks the route check directly which interface leads to a host, then runs the whole launcher over
// the same kinds of route to see whether it warns. Each case builds its interface inside a new
// network namespace and brings its findings out as JSON, which the test body then checks. An
// outgoing of nullopt means that no interface is found, and such a host must not count as
// tunnelled.
struct RouteCase {
  const char* name;
  const char* interface;  // the veth end made in the namespace
  const char* host;
  std::optional<std::string> outgoing;
  bool tunnel;
};

void PrintTo(const RouteCase& row, std::ostream* out) {
  *out << row.name;
}

class Routes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routes, NameTheOutgoingInterface) {
  if (const auto reason = rootSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  const auto& param = GetParam();
  // The lambda only gathers values; the expectations run outside it, on the JSON it returns.
  const auto result = inNamespaces(CLONE_NEWNET, [&] {
    makeInterface(param.interface);
    const auto outgoing = platform::outgoingInterface(param.host);
    return nlohmann::json{{"outgoing", outgoing ? nlohmann::json(*outgoing) : nullptr},
                          {"tunnel", connect::routeUsesTunnel(param.host)}};
  });
  // Has to stop the test: result is const, and operator[] on a const JSON object is undefined for
  // a missing key.
  ASSERT_FALSE(result.contains("error")) << result.dump();
  EXPECT_EQ(result["outgoing"], param.outgoing ? nlohmann::json(*param.outgoing) : nullptr);
  EXPECT_EQ(result["tunnel"], param.tunnel);
}

INSTANTIATE_TEST_SUITE_P(
    Namespace, Routes,
    ::testing::Values(RouteCase{"Tunnel", "utun3", "192.0.2.7", "utun3", true},
                      RouteCase{"TunnelIpv6", "utun3", "2001:db8::7", "utun3", true},
                      RouteCase{"WireGuardName", "wg0", "192.0.2.7", "wg0", true},
                      RouteCase{"Ethernet", "en7", "192.0.2.7", "en7", false},
                      RouteCase{"Loopback", "utun3", "127.0.0.1", "lo", false},
                      RouteCase{"NoRoute", "utun3", "198.51.100.1", std::nullopt, false},
                      RouteCase{"DoesNotResolve", "utun3", "no-such-host.invalid", std::nullopt,
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole launcher in such a namespace; the API double runs there too,
// since the loopback is per namespace.
nlohmann::json connectInNamespace(const std::string& interface, const nlohmann::json& answer) {
  return inNamespaces(CLONE_NEWNET, [&] {
    makeInterface(interface);
    ApiServer api({"--body", answer.dump()});
    const Bundle bundle = bundleFor(api.base());
    // The outcome is turned into JSON here, while the bundle and the server still exist.
    return describe(bundle.run({linkFor(token(20))}), bundle);
  });
}

struct WarningCase {
  const char* name;
  const char* interface;  // the veth end made in the namespace
  const char* host;
  bool warns;  // headless, the warning goes to standard error and takes "仍然连接"
};

void PrintTo(const WarningCase& row, std::ostream* out) {
  *out << row.name;
}

class Warning : public ::testing::TestWithParam<WarningCase> {};

TEST_P(Warning, ComesOnlyForATunnelRouteAndTheClientStarts) {
  if (const auto reason = rootSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  const auto& row = GetParam();
  const auto result = connectInNamespace(row.interface, goodDetails(row.host));
  ASSERT_FALSE(result.contains("error")) << result.dump();
  EXPECT_EQ(result["exit"], 0);
  // An exact match, so a row that does not warn must leave standard error empty.
  EXPECT_EQ(result["err"], row.warns ? headlessAlert(kWarningBody) : "");
  ASSERT_TRUE(result.contains("handover")) << result.dump();
  EXPECT_EQ(result["handover"][0], std::string("/v:") + row.host + ":3390");
}

INSTANTIATE_TEST_SUITE_P(
    Namespace, Warning,
    ::testing::Values(WarningCase{"TunnelRouteWarns", "utun3", "192.0.2.7", true},
                      WarningCase{"EthernetRouteSaysNothing", "en7", "192.0.2.7", false},
                      WarningCase{"UnresolvableHostSaysNothing", "utun3", "no-such-host.invalid",
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WarningChecks, IsNotShownForDetailsThatFailTheirChecks) {
  if (const auto reason = rootSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  // The same host and interface as TunnelRouteWarns, so the empty password is what keeps the
  // warning away.
  nlohmann::json answer = goodDetails("192.0.2.7");
  answer["password"] = "";
  const auto result = connectInNamespace("utun3", answer);
  ASSERT_FALSE(result.contains("error")) << result.dump();
  EXPECT_EQ(result["exit"], 1);
  // The whole of standard error is compared, so a warning printed ahead of the details alert would
  // fail here.
  EXPECT_EQ(result["err"], headlessAlert(kDetailsAlert));
  EXPECT_FALSE(result.contains("handover"));
}

}  // namespace
}  // namespace kestrune::connect_test
