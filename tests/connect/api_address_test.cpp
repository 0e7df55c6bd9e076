// The API base address from Info.json: which addresses the launcher posts to,
// and which end in the configuration alert before any traffic.
#include <gtest/gtest.h>

#include <sched.h>
#include <ostream>

#include "connect_support.hpp"

namespace kestrune::connect_test {
namespace {

using harness::ApiServer;
using harness::headlessAlert;

// Info.json for the case, given the double's port; nothing leaves it out.
using InfoFor = std::function<std::optional<std::string>(int port)>;

// Takes any JSON value, so a row can give the address a wrong type. KestruneWeb stays well formed,
// which leaves KestruneAPI as the one thing that varies.
std::optional<std::string> withApi(const nlohmann::json& api) {
  return Bundle::infoWith({{"KestruneWeb", "https://kestrune.example/"}, {"KestruneAPI", api}});
}

// The port is known once the double runs, so this returns a function that puts it between the two
// parts later: before, then 4000, then "/v2". The strings are captured by copy because the
// arguments may be temporaries that are gone by the time of the call.
InfoFor api(const std::string& before, const std::string& after = "") {
  return [=](int port) { return withApi(before + std::to_string(port) + after); };
}

// info is called with the double's port; rows that need no port ignore it.
struct RefusedAddress {
  const char* name;
  InfoFor info;
};

// Prints the row's name, as a std::function has no readable form of its own.
void PrintTo(const RefusedAddress& row, std::ostream* out) {
  *out << row.name;
}

class RefusedAddresses : public ::testing::TestWithParam<RefusedAddress> {};

// The double listens with a good answer ready, so a spelling that was let through and led to it
// would leave a request and start the client. The configuration alert also sets this apart from a
// failed connection.
TEST_P(RefusedAddresses, EndInTheConfigurationAlertWithoutARequest) {
  ApiServer server({"--body", goodDetails().dump()});
  const Bundle bundle(GetParam().info(server.port()));
  const Outcome run = bundle.run({linkFor(token(20))});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(kConfigAlert));
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(bundle.clientRecord());
}

// The rows from Localhost to LoopbackWithSoftHyphen, Ftp aside, are other names or spellings of
// loopback, and another address in its range. All are refused, so the host has to be matched as
// written and not after resolving or normalising it: the hexadecimal row is the same number as the
// accepted address. Unparsable puts an "x" after the port's digits.
INSTANTIATE_TEST_SUITE_P(
    Api, RefusedAddresses,
    ::testing::Values(RefusedAddress{"NoInfoFile", [](int) { return std::nullopt; }},
                      RefusedAddress{"MalformedInfoFile", [](int) { return "{\"KestruneAPI\": "; }},
                      RefusedAddress{
                          "Missing",
                          [](int) {
                            // The key is absent here, whereas the Null row has the key with a null
                            // value; both must end in the same alert.
                            return Bundle::infoWith({{"KestruneWeb", "https://k.example/"}});
                          }},
                      RefusedAddress{"Number", [](int port) { return withApi(port); }},
                      RefusedAddress{"Null", [](int) { return withApi(nullptr); }},
                      RefusedAddress{"Unparsable", api("http://127.0.0.1:", "x")},
                      RefusedAddress{"NoScheme", api("127.0.0.1:")},
                      RefusedAddress{"Localhost", api("http://localhost:")},
                      RefusedAddress{"Ipv6Loopback", api("http://[::1]:")},
                      RefusedAddress{"OtherLoopbackAddress", api("http://127.0.0.2:")},
                      RefusedAddress{"LoopbackAsHexNumber", api("http://0x7f000001:")},
                      RefusedAddress{"LoopbackShortForm", api("http://127.1:")},
                      RefusedAddress{"Ftp", api("ftp://127.0.0.1:")},
                      RefusedAddress{"FullWidthLoopback", api("http://１２７.０.０.１:")},
                      RefusedAddress{"LoopbackWithSoftHyphen", api("http://127.0.0.1%C2%AD:")},
                      RefusedAddress{"File", [](int) { return withApi("file:///tmp"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Should the rule ever let this address through, the request must not leave
// the machine: the run happens in a network namespace that has only lo.
TEST(Api, HttpToAnOtherAddressIsRefusedBeforeAnyTraffic) {
  if (const auto reason = rootSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  const auto result = inNamespaces(CLONE_NEWNET, [] {
    // A new network namespace starts with lo down.
    shell("ip link set lo up");
    // If this address were let through, the connection would fail and the alert would be the
    // unreachable one, so the text checked below tells the two cases apart.
    const Bundle bundle(withApi("http://10.0.0.1"));
    return describe(bundle.run({linkFor(token(20))}), bundle);
  });
  ASSERT_FALSE(result.contains("error")) << result.dump();
  EXPECT_EQ(result["exit"], 1);
  EXPECT_EQ(result["err"], headlessAlert(kConfigAlert));
  EXPECT_FALSE(result.contains("handover"));
}

// path is the complete path of the request, with whatever the base address contributes in front.
struct AcceptedAddress {
  const char* name;
  InfoFor info;
  std::string path;  // the path the double must see
};

void PrintTo(const AcceptedAddress& row, std::ostream* out) {
  *out << row.name;
}

class AcceptedAddresses : public ::testing::TestWithParam<AcceptedAddress> {};

// The fixed path is appended to the base address as text. A base ending in "/" therefore gives a
// double slash, and "/v2" stays in front.
TEST_P(AcceptedAddresses, PostToTheAddressAsFormed) {
  ApiServer server({"--body", goodDetails().dump()});
  const Bundle bundle(GetParam().info(server.port()));
  const Outcome run = bundle.run({linkFor(token(20))});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].value("path", ""), GetParam().path);
  EXPECT_TRUE(bundle.clientRecord());
}

// The upper-case row shows that the scheme, unlike the host, may be spelled in either case.
INSTANTIATE_TEST_SUITE_P(
    Api, AcceptedAddresses,
    ::testing::Values(
        AcceptedAddress{"Loopback", api("http://127.0.0.1:"), "/api/connect/redeem"},
        AcceptedAddress{"UpperCaseScheme", api("HTTP://127.0.0.1:"), "/api/connect/redeem"},
        AcceptedAddress{"TrailingSlash", api("http://127.0.0.1:", "/"), "//api/connect/redeem"},
        AcceptedAddress{"BasePath", api("http://127.0.0.1:", "/v2"), "/v2/api/connect/redeem"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune::connect_test
