// The redemption exchange through the built launcher: the request on the
// wire, and each kind of answer the API double can give.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <ostream>

#include <chrono>
#include <cstdlib>

#include "connect_support.hpp"

namespace kestrune::connect_test {
namespace {

using harness::ApiServer;
using harness::headlessAlert;
using std::chrono::seconds;
using std::chrono::steady_clock;

// The expected body is compared as exact text, so extra white space, a further member or another
// name for the token fails the test as surely as a wrong token.
TEST(Request, IsOnePostOfTheTokenAsJsonAndNeverPutsItInTheAddress) {
  ApiServer api({"--body", goodDetails().dump()});
  const Bundle bundle = bundleFor(api.base());
  // token() has an alphabet of 64 characters, so this length uses each of them once, '-' and '_'
  // included; the body below must carry them unescaped.
  const std::string secret = token(64);
  const Outcome run = bundle.run({linkFor(secret)});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const auto requests = api.requests();
  // A fatal check, since requests[0] is read next and would not exist if nothing had arrived.
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request["method"], "POST");
  EXPECT_EQ(request["path"], "/api/connect/redeem");
  EXPECT_EQ(request["target"], "/api/connect/redeem");
  EXPECT_EQ(request["headers"].value("Content-Type", ""), "application/json");
  EXPECT_EQ(request["body"], "{\"token\":\"" + secret + "\"}");
  // The path and target are pinned by equality above; the headers vary, so each value is searched
  // for the token and the header's name is printed on a failure.
  for (const auto& [name, value] : request["headers"].items()) {
    EXPECT_EQ(value.get<std::string>().find(secret), std::string::npos) << name;
    EXPECT_NE(name, "Cookie");
  }
}

// One row of the table below. The options go to the double unchanged, and alert is the bare text,
// which the test passes through headlessAlert before comparing it with the error output.
struct Answer {
  const char* name;
  std::vector<std::string> options;  // for the API double
  std::string alert;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Answer. Failures then name the row, where the default would dump the bytes of the struct.
void PrintTo(const Answer& row, std::ostream* out) {
  *out << row.name;
}

class Answers : public ::testing::TestWithParam<Answer> {};

// The same checks hold for every row: exit status 1, the row's alert as the whole error output,
// and no client started.
TEST_P(Answers, EndInTheirAlertAfterOneRequest) {
  ApiServer api(GetParam().options);
  const Bundle bundle = bundleFor(api.base());
  const Outcome run = bundle.run({linkFor(token(20))});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(GetParam().alert));
  // Exactly one request, also for the 500 rows: a launcher that tried again after a server error
  // would show two here.
  EXPECT_EQ(api.requests().size(), 1u);
  EXPECT_FALSE(bundle.clientRecord());
}

// These two are initialised in the order written, before main. Neither may come to depend on a
// global of another source file, because the order of initialisation between files is not fixed.
const std::string kPage = "<!doctype html><html><body>Bad Gateway</body></html>";
const std::string kDetails = goodDetails().dump();

// The rows pin an order of decisions. A body that is no JSON object gives the content alert at
// status 200, 400 and 500 alike. An object with a status other than 200 shows its "error" if that
// is a string, even an empty one, and otherwise gives the refusal alert; so 201 with complete
// details is still refused. An object at 200 is read as details, and "{}" fails there. The
// truncated row keeps 20 characters, which leaves the object unclosed.
INSTANTIATE_TEST_SUITE_P(
    Redemption, Answers,
    ::testing::Values(
        Answer{"Status500WebPage",
               {"--status", "500", "--content-type", "text/html", "--body", kPage},
               kContentAlert},
        Answer{"Status200WebPage", {"--content-type", "text/html", "--body", kPage}, kContentAlert},
        Answer{"Status200Array", {"--body", "[" + kDetails + "]"}, kContentAlert},
        Answer{"Status200BareString", {"--body", "\"connect\""}, kContentAlert},
        Answer{"Status200EmptyBody", {"--body", ""}, kContentAlert},
        Answer{"Status200Truncated", {"--body", kDetails.substr(0, 20)}, kContentAlert},
        Answer{"Status400Array", {"--status", "400", "--body", "[]"}, kContentAlert},
        Answer{"Status400ErrorText",
               {"--status", "400", "--body", R"({"error":"链接已失效，请回网站重新点「连接」。"})"},
               "链接已失效，请回网站重新点「连接」。"},
        Answer{"Status500ErrorText",
               {"--status", "500", "--body", R"({"error":"服务器维护中"})"},
               "服务器维护中"},
        Answer{"Status400EmptyErrorText", {"--status", "400", "--body", R"({"error":""})"}, ""},
        Answer{
            "Status400ErrorNumber", {"--status", "400", "--body", R"({"error":5})"}, kRefusalAlert},
        Answer{"Status400NoError", {"--status", "400", "--body", "{}"}, kRefusalAlert},
        Answer{"Status201Details", {"--status", "201", "--body", kDetails}, kRefusalAlert},
        Answer{"Status403DetailsWithError",
               {"--status", "403", "--body", R"({"error":"无权限","host":"127.0.0.2"})"},
               "无权限"},
        Answer{"Status200BadDetails", {"--body", "{}"}, kDetailsAlert}),
    [](const auto& info) { return std::string(info.param.name); });

// Both the redirect's own body and the target hold good details, so the launcher would connect if
// it followed the redirect or if it accepted the body of a 302. The refusal alert rules out both.
TEST(Redemption, RedirectIsNotFollowed) {
  // The target has to exist before the redirecting double, whose options contain its base address.
  ApiServer target({"--body", kDetails});
  ApiServer api(
      {"--status", "302", "--location", target.base() + "/api/connect/redeem", "--body", kDetails});
  const Bundle bundle = bundleFor(api.base());
  const Outcome run = bundle.run({linkFor(token(20))});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(kRefusalAlert));
  EXPECT_EQ(api.requests().size(), 1u);
  EXPECT_TRUE(target.requests().empty());
  EXPECT_FALSE(bundle.clientRecord());
}

// The counterpart of Status403DetailsWithError: there "error" wins over a host in the same object,
// while at status 200 it is passed over and the details are used.
TEST(Redemption, Status200WithAnErrorMemberConnects) {
  nlohmann::json answer = goodDetails();
  answer["error"] = "ignored";
  ApiServer api({"--body", answer.dump()});
  const Bundle bundle = bundleFor(api.base());
  const Outcome run = bundle.run({linkFor(token(20))});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(bundle.clientRecord());
}

// deadPort() gives a loopback port that was bound but never listened on, so the connection is
// refused at once and no time limit plays a part.
TEST(Unreachable, NothingListening) {
  const Bundle bundle = bundleFor("http://127.0.0.1:" + std::to_string(deadPort()));
  const Outcome run = bundle.run({linkFor(token(20))});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(kUnreachableAlert));
  EXPECT_FALSE(bundle.clientRecord());
}

// A server that accepts and then stays silent ends in the unreachable alert
// once the user's 15 seconds have passed without progress: not sooner, not
// much later, and no hang. The other limits are the fetch program's tests
// (fetch_limits_test), with short ones.
TEST(Unreachable, SilentServerEndsInTheUnreachableAlertAfterTheNoProgressLimit) {
  ApiServer api({"--stall"});
  const Bundle bundle = bundleFor(api.base());
  const auto start = steady_clock::now();
  // The 40 seconds are the test's own limit on the run. They lie well beyond the 20 accepted
  // below, so a hang shows up as timedOut instead of blocking the suite.
  const Outcome run = bundle.run({linkFor(token(20))}, {}, seconds(40));
  const auto waited = steady_clock::now() - start;
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(kUnreachableAlert));
  // One second is allowed below the 15 for rounding, and five above for starting the programs. The
  // steady clock keeps changes of the system time out of the measurement.
  EXPECT_GE(waited, seconds(14));
  EXPECT_LE(waited, seconds(20));
  // The double did get the request, so the silence being tested is that of the answer and not of a
  // failed connection.
  EXPECT_EQ(api.requests().size(), 1u);
}

// A body far larger than any answer: the launcher reads it and decides as
// usual, in good time.
TEST(LargeBody, WebPageGivesTheContentAlert) {
  // Declared before the double and therefore destroyed after it, so the folder outlasts the server
  // that is given a file inside it.
  harness::TempDir dir;
  const fs::path page = dir.path() / "page.html";
  // 10 MiB of filler between the tags. The text goes through a file because Linux limits a single
  // program argument to 128 KiB.
  harness::writeFile(page, "<html>" + std::string(10 * 1024 * 1024, 'x') + "</html>");
  ApiServer api({"--content-type", "text/html", "--body-file", page.string()});
  const Bundle bundle = bundleFor(api.base());
  const auto start = steady_clock::now();
  const Outcome run = bundle.run({linkFor(token(20))}, {}, seconds(60));
  // A tighter bound than the 60 seconds given to the run: an answer handled slowly but correctly
  // still fails here.
  EXPECT_LE(steady_clock::now() - start, seconds(20));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(kContentAlert));
}

// Size alone is no reason to refuse: an unknown member of 10 MiB beside good details has to be
// ignored.
TEST(LargeBody, PaddedDetailsStillConnect) {
  harness::TempDir dir;
  nlohmann::json answer = goodDetails();
  answer["padding"] = std::string(10 * 1024 * 1024, 'x');
  const fs::path body = dir.path() / "body.json";
  harness::writeFile(body, answer.dump());
  ApiServer api({"--body-file", body.string()});
  const Bundle bundle = bundleFor(api.base());
  const auto start = steady_clock::now();
  const Outcome run = bundle.run({linkFor(token(20))}, {}, seconds(60));
  EXPECT_LE(steady_clock::now() - start, seconds(20));
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const auto record = bundle.clientRecord();
  // Fatal, because the record is dereferenced on the next line.
  ASSERT_TRUE(record);
  // The client's arguments stay under 1000 bytes, which shows that nothing of the padding was
  // handed on.
  EXPECT_LT(record->handover.size(), 1000u);
}

// Answers of 16 MB built to cost memory or time: a deep nesting, and a great
// many small values. Each is judged in good time and in bounded memory; a
// nesting deeper than any answer (512 levels) is no answer.
struct CostlyAnswer {
  // The status is text because it is passed on as an option of the double; the body goes through a
  // file.
  const char* name;
  std::string status;
  std::string body;
  std::string alert;
};

void PrintTo(const CostlyAnswer& row, std::ostream* out) {
  *out << row.name;
}

class CostlyAnswers : public ::testing::TestWithParam<CostlyAnswer> {};

// 64 bytes short of 16 MiB. The builders below subtract a little more, so that the text wrapped
// around the filler still fits under 16 MiB.
constexpr std::size_t k16Mb = 16 * 1024 * 1024 - 64;

// The enclosing object is a level of its own, so the whole text is depth + 1 levels deep:
// nested(511) makes 512. The "error" member comes first and is well formed, which lets a test see
// whether it was shown despite what follows.
std::string nested(std::size_t depth) {
  return "{\"error\":\"deep\",\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// Each "[]," takes three bytes, so the loop adds 5,592,351 of them before it reaches its bound.
// Reserving the space first avoids repeated copying while the string grows.
std::string manySmallValues() {
  std::string values;
  values.reserve(k16Mb);
  while (values.size() < k16Mb - 100) values += "[],";
  // The last "[]" follows the final comma of the loop; without it the array would end in a comma
  // and the text would not be valid JSON.
  return R"({"error":"many","pad":[)" + values + "[]]}";
}

// Checks time, memory and verdict of one run together; a right alert reached with too much memory
// is still a failure.
TEST_P(CostlyAnswers, AreJudgedInBoundedMemory) {
  harness::TempDir dir;
  const fs::path body = dir.path() / "body.json";
  harness::writeFile(body, GetParam().body);
  ApiServer api({"--status", GetParam().status, "--body-file", body.string()});
  const Bundle bundle = bundleFor(api.base());
  harness::RunOptions options;
  options.timeout = seconds(60);
  options.measureMemory = true;
  const Outcome run = bundle.runWith({linkFor(token(20))}, options);
  EXPECT_LE(run.elapsed, seconds(10));
  // A missing measurement must not pass: zero would satisfy the upper bound on the next line.
  EXPECT_GT(run.maxRssKb, 0) << "no memory figure";
  // The figure is in kilobytes, so the bound is 150 MiB for a body of nearly 16 MiB. A tree with a
  // node for each of the millions of values could easily exceed it.
  EXPECT_LT(run.maxRssKb, 150 * 1024);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(GetParam().alert));
}

// Depth512 and Depth513 stand on either side of the limit: nested(511) plus the object is 512
// levels and shows "deep", while one more bracket pair turns the same text into the content alert.
// DeepNesting has 8,388,536 pairs and 21 bytes around them, 16,777,093 bytes in all, 123 under 16
// MiB.
INSTANTIATE_TEST_SUITE_P(
    LargeBody, CostlyAnswers,
    ::testing::Values(CostlyAnswer{"DeepNesting", "400", nested(k16Mb / 2 - 40), kContentAlert},
                      CostlyAnswer{"Depth512", "400", nested(511), "deep"},
                      CostlyAnswer{"Depth513", "400", nested(512), kContentAlert},
                      CostlyAnswer{"ManySmallValues", "400", manySmallValues(), "many"}),
    [](const auto& info) { return std::string(info.param.name); });

// The server's text is shown whole, however long, and nothing in it reaches
// the terminal as a control character: each shows as a visible sign.
struct ServerText {
  // error is the decoded text, before JSON escaping; shown is what the alert must contain after
  // the control characters have been replaced.
  const char* name;
  std::string error;  // as the server sends it
  std::string shown;
};

void PrintTo(const ServerText& row, std::ostream* out) {
  *out << row.name;
}

class ServerTexts : public ::testing::TestWithParam<ServerText> {};

TEST_P(ServerTexts, ShowWholeAndVisible) {
  harness::TempDir dir;
  const fs::path body = dir.path() / "body.json";
  // dump() escapes the control characters below 0x20, so the body is valid JSON and the launcher
  // meets the raw characters after parsing.
  harness::writeFile(body, nlohmann::json{{"error", GetParam().error}}.dump());
  ApiServer api({"--status", "400", "--body-file", body.string()});
  const Bundle bundle = bundleFor(api.base());
  const Outcome run = bundle.run({linkFor(token(20))});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(GetParam().shown));
}

// Appends whole pieces until the text has at least the given number of bytes, so a multi-byte
// character is never cut. The piece must not be empty, or the loop would not end. Seven Chinese
// characters of 3 bytes make 21 per piece, so 1,048,576 asked for gives 49,933 pieces and
// 1,048,593 bytes.
std::string repeated(const std::string& piece, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  return text;
}

// A control character below 0x20 is shown as the Unicode picture at 0x2400 plus its code, so
// escape, 0x1b, becomes U+241B; delete has its own picture. The C1 controls have none and become
// U+FFFD. Line feed and tab pass unchanged. The Nul row states its length, 3 + 1 + 3 bytes,
// because a string built from the literal alone would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Redemption, ServerTexts,
    ::testing::Values(ServerText{"Nul", std::string("前\0后", 7), "前␀后"},
                      ServerText{"Escape", "红\x1b[2J\x1b]0;title\x07字", "红␛[2J␛]0;title␇字"},
                      ServerText{"CarriageReturn", "远程电脑\r假标题", "远程电脑␍假标题"},
                      ServerText{"C1Controls", "a\u0085b\u009bc", "a\uFFFDb\uFFFDc"},
                      ServerText{"Delete", "a\x7f", "a␡"},
                      ServerText{"LineFeedsAndTabsStay", "第一段\n\n第二段\t完",
                                 "第一段\n\n第二段\t完"},
                      ServerText{"OneMegabyte", repeated("服务器维护中，", 1024 * 1024),
                                 repeated("服务器维护中，", 1024 * 1024)}),
    [](const auto& info) { return std::string(info.param.name); });

// A libcurl that refuses any one of the options the exchange sets (as one
// built without it would) runs no exchange at all: the unreachable alert.
struct RefusedOption {
  // option is the option's number in libcurl's own enumeration; it reaches the preloaded library
  // as decimal text in an environment variable.
  const char* name;
  int option;
};

void PrintTo(const RefusedOption& row, std::ostream* out) {
  *out << row.name;
}

class RefusedOptions : public ::testing::TestWithParam<RefusedOption> {};

TEST_P(RefusedOptions, EndInTheUnreachableAlertWithoutARequest) {
  // The double would give a good answer, so an exchange that went on without the refused option
  // would connect and fail the test.
  ApiServer api({"--body", goodDetails().dump()});
  const Bundle bundle = bundleFor(api.base());
  // The launcher passes no LD_PRELOAD to the fetch program: the bundle's
  // fetch program is a wrapper that preloads the refusing libcurl itself.
  const fs::path fetch = bundle.root() / "bin" / "kestrune-fetch";
  // The real program keeps its folder and gains a suffix, because the wrapper starts "$0.real".
  // Through exec it takes over the wrapper's process, so its exit status reaches the launcher
  // directly.
  fs::rename(fetch, fetch.string() + ".real");
  // A sanitizer runtime wants to be loaded first; the preloaded library
  // comes before it here.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already set are kept and the new one is added after a colon: "a=1" becomes
  // "a=1:verify_asan_link_order=0". If the variable is unset, getenv gives null and the new option
  // stands alone.
  harness::writeFile(fetch, "#!/bin/sh\nexport LD_PRELOAD='" KESTRUNE_CURL_REFUSES
                            "' KESTRUNE_REFUSED_CURLOPT=" +
                                std::to_string(GetParam().option) + " ASAN_OPTIONS='" +
                                (asan ? std::string(asan) + ":" : std::string()) +
                                "verify_asan_link_order=0'\nexec \"$0.real\"\n");
  // The newly written script needs the execute permission before the launcher can start it.
  fs::permissions(fetch, fs::perms::owner_all);
  const Outcome run = bundle.run({linkFor(token(20))});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(kUnreachableAlert));
  // Setting up has to fail as a whole: no request may go out with some options in place and one
  // missing.
  EXPECT_TRUE(api.requests().empty());
  EXPECT_FALSE(bundle.clientRecord());
}

// One run for each option, so a setting whose result went unchecked would show up as the one row
// that connects.
INSTANTIATE_TEST_SUITE_P(
    Transport, RefusedOptions,
    ::testing::Values(RefusedOption{"Protocols", 10318}, RefusedOption{"NoProxy", 10177},
                      RefusedOption{"FollowLocation", 52}, RefusedOption{"ConnectTimeout", 156},
                      RefusedOption{"Timeout", 155}, RefusedOption{"NoProgress", 43},
                      RefusedOption{"ProgressFunction", 20219},
                      RefusedOption{"OpenSocketFunction", 20163},
                      RefusedOption{"HttpHeader", 10023}, RefusedOption{"PostFieldSize", 30120}),
    [](const auto& info) { return std::string(info.param.name); });

// Passing no CA makes the certificate self-signed. It names the right address and is in date, so
// missing trust is the sole reason for refusal. The empty request list shows that the token stayed
// back.
TEST(Certificates, SelfSignedServerIsRefusedBeforeTheTokenIsSent) {
  harness::TempDir dir;
  const Certificate cert = makeServerCert(dir.path(), "127.0.0.1", "IP:127.0.0.1", std::nullopt);
  ApiServer api({"--tls", cert.cert.string(), cert.key.string(), "--body", kDetails});
  const Bundle bundle = bundleFor(api.base("https"));
  const Outcome run = bundle.run({linkFor(token(20))});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(kUnreachableAlert));
  EXPECT_TRUE(api.requests().empty());
  EXPECT_FALSE(bundle.clientRecord());
}

// commonName also names the certificate's files. expired chooses the way it is made, and accepted
// chooses which of the two sets of checks applies.
struct TrustCase {
  const char* name;
  const char* commonName;
  const char* subjectAltName;
  bool expired;
  bool accepted;
};

void PrintTo(const TrustCase& row, std::ostream* out) {
  *out << row.name;
}

class TrustedCa : public ::testing::TestWithParam<TrustCase> {};

TEST_P(TrustedCa, DecidesByTheSystemsTrustAlone) {
  // The reason is asked for first because the namespaces need root and the bind mount needs an
  // existing bundle to cover.
  if (const auto reason = trustSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  harness::TempDir dir;
  const Certificate ca = makeCa(dir.path());
  const auto& param = GetParam();
  const Certificate cert =
      makeServerCert(dir.path(), param.commonName, param.subjectAltName, ca, param.expired);
  // The body runs in a child process with its own mounts, where a failed EXPECT would not count in
  // this one. It therefore returns its findings as JSON and the checks are made out here.
  const auto result = trusting(ca, [&] {
    ApiServer api({"--tls", cert.cert.string(), cert.key.string(), "--body", kDetails});
    const Bundle bundle = bundleFor(api.base("https"));
    auto outcome = describe(bundle.run({linkFor(token(20))}), bundle);
    // describe() knows nothing of the double, so the count is added while the double is still
    // alive in the child.
    outcome["requests"] = api.requests().size();
    return outcome;
  });
  // A child that failed returns just an "error" member; stopping here prints its reason in place
  // of a string of mismatches on absent values.
  ASSERT_FALSE(result.contains("error")) << result.dump();
  if (param.accepted) {
    EXPECT_EQ(result["exit"], 0) << result.dump();
    EXPECT_EQ(result["err"], "");
    EXPECT_EQ(result["requests"], 1);
    EXPECT_TRUE(result.contains("handover"));
  } else {
    EXPECT_EQ(result["exit"], 1);
    EXPECT_EQ(result["err"], headlessAlert(kUnreachableAlert));
    EXPECT_EQ(result["requests"], 0);
    EXPECT_FALSE(result.contains("handover"));
  }
}

// All three certificates are signed by the trusted CA. The refused rows each spoil one thing: the
// name in one, the dates in the other.
INSTANTIATE_TEST_SUITE_P(
    Certificates, TrustedCa,
    ::testing::Values(TrustCase{"ForTheAddress", "127.0.0.1", "IP:127.0.0.1", false, true},
                      TrustCase{"ForAnotherHost", "other.example", "DNS:other.example", false,
                                false},
                      TrustCase{"Expired", "127.0.0.1", "IP:127.0.0.1", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Proxy variables that point at a dead port: the request still goes straight
// to the server.
harness::Env deadProxies() {
  // One port is picked and shared by all the variables. Nothing listens on it, so a request that
  // went to the proxy would fail to connect.
  const std::string proxy = "http://127.0.0.1:" + std::to_string(deadPort());
  harness::Env env;
  for (const auto& name : kProxyVariables) env[name] = proxy;
  return env;
}

// The parameter is the name of the variable itself.
class Proxies : public ::testing::TestWithParam<std::string> {};

// One variable is set at a time, so a failing row names the variable that was obeyed.
TEST_P(Proxies, DoNotDivertThePlainRequest) {
  ApiServer api({"--body", kDetails});
  const Bundle bundle = bundleFor(api.base());
  const std::string proxy = "http://127.0.0.1:" + std::to_string(deadPort());
  const Outcome run = bundle.run({linkFor(token(20))}, {{GetParam(), proxy}});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(api.requests().size(), 1u);
  EXPECT_TRUE(bundle.clientRecord());
}

// The variable names double as test names, so they must be unique and made of letters, digits and
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Proxy, Proxies, ::testing::ValuesIn(kProxyVariables),
                         [](const auto& info) { return info.param; });

// All the variables are set at once here, over TLS. The certificate is valid and trusted, so a
// failure points to the proxies and not to the trust.
TEST(Proxy, AllVariablesTogetherDoNotDivertTheTlsRequest) {
  if (const auto reason = trustSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  harness::TempDir dir;
  const Certificate ca = makeCa(dir.path());
  const Certificate cert = makeServerCert(dir.path(), "127.0.0.1", "IP:127.0.0.1", ca);
  const auto result = trusting(ca, [&] {
    ApiServer api({"--tls", cert.cert.string(), cert.key.string(), "--body", kDetails});
    const Bundle bundle = bundleFor(api.base("https"));
    auto outcome = describe(bundle.run({linkFor(token(20))}, deadProxies()), bundle);
    outcome["requests"] = api.requests().size();
    return outcome;
  });
  ASSERT_FALSE(result.contains("error")) << result.dump();
  EXPECT_EQ(result["exit"], 0) << result.dump();
  EXPECT_EQ(result["requests"], 1);
  EXPECT_TRUE(result.contains("handover"));
}

}  // namespace
}  // namespace kestrune::connect_test
