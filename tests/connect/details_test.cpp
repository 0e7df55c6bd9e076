// A good answer through to the client start: the session arguments in the
// hand-over, and where the password must never be; a few unusable details.
#include <gtest/gtest.h>

#include <ostream>

#include "connect_support.hpp"

namespace kestrune::connect_test {
namespace {

using harness::ApiServer;
using harness::headlessAlert;

// Gives the order the hand-over must have: the link's own session arguments first, then the
// headless fixed ones. GoodAnswers compares a whole hand-over with it, and HandoverLimit counts
// its bytes.
std::vector<std::string> sessionThenFixed(std::vector<std::string> session, const Bundle& bundle) {
  const auto fixed = headlessFixedArgs(bundle);
  session.insert(session.end(), fixed.begin(), fixed.end());
  return session;
}

// Every file under `folder` whose bytes hold `secret`.
std::vector<std::string> filesHolding(const fs::path& folder, const std::string& secret) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Directories come up in the walk too, but only regular files have bytes to read.
    if (!entry.is_regular_file()) continue;
    // The search runs over raw bytes, so a hit after a NUL in a binary file still counts.
    if (harness::readFile(entry.path()).find(secret) != std::string::npos) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

struct GoodAnswer {
  const char* name;
  nlohmann::json answer;
  std::vector<std::string> session;  // the arguments before the fixed ones
};

void PrintTo(const GoodAnswer& row, std::ostream* out) {
  *out << row.name;
}

class GoodAnswers : public ::testing::TestWithParam<GoodAnswer> {};

TEST_P(GoodAnswers, StartTheClientWithTheSessionArgumentsThroughThePipe) {
  ApiServer api({"--body", GetParam().answer.dump()});
  const Bundle bundle = bundleFor(api.base());
  const Outcome run = bundle.run({linkFor(token(20))});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto record = bundle.clientRecord();
  ASSERT_TRUE(record);
  // Exactly two arguments, the program and the pipe reference, so no session argument can stand on
  // the command line.
  ASSERT_EQ(record->argv.size(), 2u);
  EXPECT_EQ(record->argv[0], bundle.client().string());
  EXPECT_TRUE(record->argv[1].starts_with("/args-from:fd:")) << record->argv[1];
  EXPECT_TRUE(record->ended);
  // The whole list is compared, so an extra, missing or reordered argument fails the row.
  EXPECT_EQ(harness::handoverArgs(record->handover), sessionThenFixed(GetParam().session, bundle));
}

// Works on its own copy of the answer, so calls can be nested to change several keys. A discarded
// value removes the key, any other sets it.
nlohmann::json changed(nlohmann::json answer, const char* key, const nlohmann::json& value) {
  if (value.is_discarded()) {
    answer.erase(key);
  } else {
    answer[key] = value;
  }
  return answer;
}

// Marks a key to remove. A JSON null would not do, as `changed` would store it as the key's value.
const nlohmann::json kGone = nlohmann::json::value_t::discarded;
// One value with a blank, a comma, a quote and Chinese, which must arrive unaltered. The part
// after "/p:" has to match the password in `goodDetails`.
const std::string kPassword = "/p:pa ss,\"word\"中文";

// An overlong or absent name only drops the title. A port given as the text "3390" is not used and
// the session gets 3389. An IPv6 host is joined to its port without brackets, so "::1" and 65535,
// the highest port, give "/v:::1:65535".
INSTANTIATE_TEST_SUITE_P(
    Details, GoodAnswers,
    ::testing::Values(GoodAnswer{"WithTitle",
                                 goodDetails(),
                                 {"/v:127.0.0.2:3390", "/u:OFFICE\\li.lei", kPassword,
                                  "/title:远程电脑 - 办公室电脑"}},
                      GoodAnswer{"NameTooLong",
                                 changed(goodDetails(), "name", std::string(100, 'n')),
                                 {"/v:127.0.0.2:3390", "/u:OFFICE\\li.lei", kPassword}},
                      GoodAnswer{"PortAsTextAndNoName",
                                 changed(changed(goodDetails(), "port", "3390"), "name", kGone),
                                 {"/v:127.0.0.2:3389", "/u:OFFICE\\li.lei", kPassword}},
                      GoodAnswer{"Ipv6HostWithoutBrackets",
                                 changed(changed(goodDetails(), "host", "::1"), "port", 65535),
                                 {"/v:::1:65535", "/u:OFFICE\\li.lei", kPassword,
                                  "/title:远程电脑 - 办公室电脑"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A link's session is no file's, whatever the launcher's own environment says.
TEST(LinkSession, IsNotMarkedAsAFilesSession) {
  ApiServer api({"--body", goodDetails().dump()});
  const Bundle bundle = bundleFor(api.base());
  const Outcome run = bundle.run({linkFor(token(20))}, {{"KESTRUNE_SESSION", "file"}});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const auto record = bundle.clientRecord();
  ASSERT_TRUE(record);
  // Looks for the name itself, so a variable passed on with an empty value would fail too.
  EXPECT_FALSE(record->env.contains("KESTRUNE_SESSION"));
}

TEST(Secrets, PasswordReachesTheClientOnlyThroughThePipe) {
  const std::string password = "Very-Secret_Pa55word";
  const std::string secret = token(48);
  ApiServer api({"--body", changed(goodDetails(), "password", password).dump()});
  const Bundle bundle = bundleFor(api.base());
  const Outcome run = bundle.run({linkFor(secret)});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const auto record = bundle.clientRecord();
  ASSERT_TRUE(record);
  // Shows first that the password did arrive; without this the searches below would also pass if
  // it had been lost. The line feed shows that nothing follows it in the argument.
  EXPECT_NE(record->handover.find("/p:" + password + "\n"), std::string::npos);
  for (const auto& arg : record->argv) EXPECT_EQ(arg.find(password), std::string::npos) << arg;
  for (const auto& [name, value] : record->env) {
    EXPECT_EQ(value.find(password), std::string::npos) << name;
    EXPECT_EQ(value.find(secret), std::string::npos) << name;
  }
  EXPECT_EQ(run.out.find(password), std::string::npos);
  EXPECT_EQ(run.err.find(password), std::string::npos);
  // Comparing with an empty list makes a failure print the paths of the files that hold the
  // secret.
  EXPECT_EQ(filesHolding(bundle.home(), password), std::vector<std::string>{});
  EXPECT_EQ(filesHolding(bundle.home(), secret), std::vector<std::string>{});
}

struct BadAnswer {
  const char* name;
  nlohmann::json answer;
};

void PrintTo(const BadAnswer& row, std::ostream* out) {
  *out << row.name;
}

class BadAnswers : public ::testing::TestWithParam<BadAnswer> {};

// The answer arrives with status 200, so it is the content of the details that ends the run.
// Standard error must equal the alert exactly.
TEST_P(BadAnswers, EndInTheDetailsAlertWithoutAClient) {
  ApiServer api({"--body", GetParam().answer.dump()});
  const Bundle bundle = bundleFor(api.base());
  const Outcome run = bundle.run({linkFor(token(20))});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(kDetailsAlert));
  EXPECT_FALSE(bundle.clientRecord());
}

// The NUL row passes the length 9, since a plain literal would end at the NUL and leave the valid
// password "pass". 4294970685 is 2^32 + 3389, so a port cut to 32 bits would look like a good
// 3389.
INSTANTIATE_TEST_SUITE_P(
    Details, BadAnswers,
    ::testing::Values(BadAnswer{"EmptyPassword", changed(goodDetails(), "password", "")},
                      BadAnswer{"PasswordWithLineFeed", changed(goodDetails(), "password", "a\nb")},
                      BadAnswer{"PasswordWithNul",
                                changed(goodDetails(), "password", std::string("pass\0word", 9))},
                      BadAnswer{"HostWithBlank", changed(goodDetails(), "host", "rdp host")},
                      BadAnswer{"HostMissing", changed(goodDetails(), "host", kGone)},
                      BadAnswer{"Port65536", changed(goodDetails(), "port", 65536)},
                      BadAnswer{"PortBeyond32Bits", changed(goodDetails(), "port", 4294970685LL)}),
    [](const auto& info) { return std::string(info.param.name); });

// The hand-over of exactly 60000 bytes starts the client; one byte more ends
// in the start alert.
class HandoverLimit : public ::testing::TestWithParam<std::size_t> {};

TEST_P(HandoverLimit, PasswordThatMakesTheHandoverTooLongStartsNothing) {
  // Never run: it only lends its fixed arguments, so their length is known before the password is
  // chosen.
  const Bundle probe = bundleFor("http://127.0.0.1:9");
  std::size_t others = 0;
  for (const auto& arg : sessionThenFixed(
           {"/v:127.0.0.2:3390", "/u:OFFICE\\li.lei", "/p:", "/title:远程电脑 - 办公室电脑"},
           probe)) {
    // One byte more for the line feed that ends each argument. "/p:" is counted without a
    // password, which then fills the rest.
    others += arg.size() + 1;
  }
  // Must exceed `others`, or the unsigned subtraction below would wrap. With 400 other bytes, a
  // total of 60000 would take a password of 59600.
  const std::size_t total = GetParam();
  ApiServer api(
      {"--body", changed(goodDetails(), "password", std::string(total - others, 'p')).dump()});
  const Bundle bundle = bundleFor(api.base());
  ASSERT_EQ(bundle.downloads(), bundle.home() / "Downloads");  // same length as in the probe
  // Paths of another length would shift the total and the run would miss the exact limit.
  ASSERT_EQ(bundle.root().string().size(), probe.root().string().size());
  const Outcome run = bundle.run({linkFor(token(20))});
  if (total <= 60000) {
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const auto record = bundle.clientRecord();
    ASSERT_TRUE(record);
    // Confirms the count above: the client really received 60000 bytes, so the 60001 row is
    // exactly one byte over.
    EXPECT_EQ(record->handover.size(), total);
  } else {
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, headlessAlert(kStartAlert));
    EXPECT_FALSE(bundle.clientRecord());
  }
}

INSTANTIATE_TEST_SUITE_P(Details, HandoverLimit, ::testing::Values(60000, 60001, 70000),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

}  // namespace
}  // namespace kestrune::connect_test
