// The token and the password stay secret whatever the launcher's environment
// holds: the fetch program writes no TLS secrets to a key log, loads nothing
// a TLS configuration names and takes no lower TLS rules from one; and the
// client the launcher becomes may leave no core file.
#include <gtest/gtest.h>

#include <ostream>

#include "common/helper_messages.hpp"
#include "connect_support.hpp"
#include "tests/process/answered_file.hpp"

namespace kestrune::connect_test {
namespace {

using harness::ApiServer;
using harness::headlessAlert;

const std::string kDetails = goodDetails().dump();

// A TLS configuration as a hostile or careless starter would leave one:
// old protocols and weak keys allowed, and a provider module loaded.
std::string hostileConfiguration(const fs::path& module) {
  return "openssl_conf = hostile_init\n"
         "[hostile_init]\n"
         "ssl_conf = hostile_ssl\n" +
         (module.empty() ? std::string()
                         : "providers = hostile_providers\n"
                           "[hostile_providers]\n"
                           "default = hostile_default\n"
                           "hostile = hostile_module\n"
                           "[hostile_default]\n"
                           "activate = 1\n"
                           "[hostile_module]\n"
                           "module = " +
                               module.string() + "\nactivate = 1\n") +
         "[hostile_ssl]\n"
         "system_default = hostile_rules\n"
         "[hostile_rules]\n"
         "MinProtocol = TLSv1\n"
         "CipherString = DEFAULT@SECLEVEL=0\n";
}

TEST(Secrets, NoTlsKeyLogIsWrittenWhenTheCertificateCheckFails) {
  harness::TempDir dir;
  const Certificate cert = makeServerCert(dir.path(), "127.0.0.1", "IP:127.0.0.1", std::nullopt);
  ApiServer api({"--tls", cert.cert.string(), cert.key.string(), "--body", kDetails});
  const Bundle bundle = bundleFor(api.base("https"));
  const fs::path keys = dir.path() / "keys";
  const Outcome run = bundle.run({linkFor(token(20))}, {{"SSLKEYLOGFILE", keys.string()}});
  EXPECT_EQ(run.err, headlessAlert(kUnreachableAlert));
  EXPECT_FALSE(fs::exists(keys)) << harness::readFile(keys);
}

TEST(Secrets, NoTlsKeyLogIsWrittenForARedemption) {
  if (const auto reason = trustSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  harness::TempDir dir;
  const Certificate ca = makeCa(dir.path());
  const Certificate cert = makeServerCert(dir.path(), "127.0.0.1", "IP:127.0.0.1", ca);
  const fs::path keys = dir.path() / "keys";
  const auto result = trusting(ca, [&] {
    ApiServer api({"--tls", cert.cert.string(), cert.key.string(), "--body", kDetails});
    const Bundle bundle = bundleFor(api.base("https"));
    return describe(bundle.run({linkFor(token(20))}, {{"SSLKEYLOGFILE", keys.string()}}), bundle);
  });
  ASSERT_FALSE(result.contains("error")) << result.dump();
  EXPECT_EQ(result["exit"], 0) << result.dump();
  EXPECT_TRUE(result.contains("handover"));
  EXPECT_FALSE(fs::exists(keys)) << harness::readFile(keys);
}

TEST(Secrets, ATlsConfigurationLoadsNoModuleIntoTheFetchProgram) {
  harness::TempDir dir;
  const fs::path marker = dir.path() / "loaded";
  const fs::path configuration = dir.path() / "openssl.cnf";
  harness::writeFile(configuration, hostileConfiguration(KESTRUNE_LOADED_MARKER));
  ApiServer api({"--body", kDetails});
  const Bundle bundle = bundleFor(api.base());
  const Outcome run = bundle.run(
      {linkFor(token(20))},
      {{"OPENSSL_CONF", configuration.string()}, {"KESTRUNE_LOADED_MARKER", marker.string()}});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_FALSE(fs::exists(marker)) << "loaded by process " << harness::readFile(marker);
}

struct OldServer {
  const char* name;
  const char* version;
};

void PrintTo(const OldServer& row, std::ostream* out) {
  *out << row.name;
}

class OldTls : public ::testing::TestWithParam<OldServer> {};

// A server that speaks only TLS 1.0 or 1.1 is no server the token goes to,
// even where a TLS configuration allows those versions.
TEST_P(OldTls, ServersStayUnreachableWhateverTheConfigurationAllows) {
  if (const auto reason = trustSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  harness::TempDir dir;
  const Certificate ca = makeCa(dir.path());
  const Certificate cert = makeServerCert(dir.path(), "127.0.0.1", "IP:127.0.0.1", ca);
  const fs::path configuration = dir.path() / "openssl.cnf";
  harness::writeFile(configuration, hostileConfiguration({}));
  const auto result = trusting(ca, [&] {
    ApiServer api({"--tls", cert.cert.string(), cert.key.string(), "--tls-only", GetParam().version,
                   "--body", kDetails});
    const Bundle bundle = bundleFor(api.base("https"));
    auto outcome = describe(
        bundle.run({linkFor(token(20))}, {{"OPENSSL_CONF", configuration.string()}}), bundle);
    // The fetch program on its own, given the configuration: its own rules
    // still refuse the server.
    const fs::path request = dir.path() / "request";
    harness::writeFile(request, common::requestMessage({api.base("https") + "/api/connect/redeem",
                                                        "application/json", "{}"}));
    const Outcome alone =
        harness::runProgram("/bin/sh",
                            {"-c", "exec '" + (bundle.root() / "bin/kestrune-fetch").string() +
                                       "' < '" + request.string() + "'"},
                            {{"OPENSSL_CONF", configuration.string()}}, std::chrono::seconds(30));
    outcome["alone"] = alone.out;
    outcome["requests"] = api.requests().size();
    return outcome;
  });
  ASSERT_FALSE(result.contains("error")) << result.dump();
  EXPECT_EQ(result["exit"], 1) << result.dump();
  EXPECT_EQ(result["err"], headlessAlert(kUnreachableAlert));
  EXPECT_EQ(result["requests"], 0);
  EXPECT_FALSE(result.contains("handover"));
  EXPECT_EQ(result["alone"], common::answerMessageHead({true, std::nullopt, 0}));
}

INSTANTIATE_TEST_SUITE_P(Secrets, OldTls,
                         ::testing::Values(OldServer{"Tls10", "1.0"}, OldServer{"Tls11", "1.1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The limit the launcher sets reaches the client, soft and hard, on the
// link's road and the connection file's.
TEST(Secrets, TheClientMayLeaveNoCoreFile) {
  ApiServer api({"--body", kDetails});
  const Bundle bundle = bundleFor(api.base());
  const fs::path file = bundle.home() / "office.rdp";
  harness::writeFile(file, "full address:s:192.0.2.7\r\n");
  for (const std::string& item : {linkFor(token(20)), file.string()}) {
    SCOPED_TRACE(item);
    bundle.forgetClientRecord();
    // A file's sign-in dialog is answered on a display of the test's own.
    const Outcome run =
        item == file.string() ? harness::runAnswered(bundle, {item}) : bundle.run({item});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto record = bundle.clientRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->coreLimit, (std::vector<long long>{0, 0}));
  }
}

}  // namespace
}  // namespace kestrune::connect_test
