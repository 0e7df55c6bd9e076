// The redemption address, the request, and the verdict on the answer.
#include "connect/redeem.hpp"
#include "tests/process/expected_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune::connect {
namespace {

using nlohmann::json;

// Follows the exchange of a token for connection details without any network. redemptionAddress
// makes the address from a configured base or gives none, redemptionRequest puts address, token
// and time limits into a request, and judgeAnswer turns a transport flag, an optional body and a
// status into a Verdict. A Verdict holds either an Alert with its text or the JSON details, and
// the answers judged here are built by hand in the rows.
TEST(RedemptionAddress, HttpsAnyHostHttpOnlyOnIpv4Loopback) {
  struct Row {
    std::optional<std::string> base;
    std::optional<std::string> address;
  };
  const std::vector<Row> rows = {
      {"https://api.kestrune.example", "https://api.kestrune.example/api/connect/redeem"},
      {"https://api.kestrune.example:8443", "https://api.kestrune.example:8443/api/connect/redeem"},
      {"https://10.1.2.3", "https://10.1.2.3/api/connect/redeem"},
      {"https://localhost", "https://localhost/api/connect/redeem"},
      {"https://api.kestrune.example/v2", "https://api.kestrune.example/v2/api/connect/redeem"},
      // Appended character for character: a trailing slash gives two.
      {"https://api.kestrune.example/", "https://api.kestrune.example//api/connect/redeem"},
      {"HTTPS://api.kestrune.example", "HTTPS://api.kestrune.example/api/connect/redeem"},
      {"http://127.0.0.1", "http://127.0.0.1/api/connect/redeem"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/api/connect/redeem"},
      {"http://127.0.0.1:8080/base", "http://127.0.0.1:8080/base/api/connect/redeem"},
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"api.kestrune.example", std::nullopt},
      {"http://localhost:8080", std::nullopt},
      {"http://[::1]:8080", std::nullopt},
      {"http://127.0.0.2", std::nullopt},
      {"http://127.0.0.1.evil.example", std::nullopt},
      {"http://127.0.0.1@evil.example", std::nullopt},
      {"http://api.kestrune.example", std::nullopt},
      {"ftp://127.0.0.1", std::nullopt},
      {"ws://127.0.0.1", std::nullopt},
      {"ht tps://api.kestrune.example", std::nullopt},
  };
  for (const Row& row : rows) {
    // An absent base needs a text of its own here, or its trace would look like that of the empty
    // base.
    SCOPED_TRACE(row.base.value_or("<absent>"));
    EXPECT_EQ(redemptionAddress(row.base), row.address);
  }
}

TEST(RedemptionRequest, PostsOnlyTheTokenAsCompactJson) {
  // Lower and upper case, digits, "-" and "_" all occur, so a change to any of these kinds on the
  // way into the body shows.
  const std::string token = "abcXYZ0189-_abcdefgh";
  const common::HttpRequest request =
      redemptionRequest("https://api.kestrune.example/api/connect/redeem", token);
  EXPECT_EQ(request.address, "https://api.kestrune.example/api/connect/redeem");
  EXPECT_EQ(request.contentType, "application/json");
  // Compared as text and not parsed, so a space after the colon or a second member fails too.
  EXPECT_EQ(request.body, R"({"token":"abcXYZ0189-_abcdefgh"})");
  EXPECT_EQ(request.address.find(token), std::string::npos) << "the token travels in the body";
}

// What a user waits for at most: 15 s to connect, 15 s without a byte
// either way, 60 s for the whole exchange.
TEST(RedemptionRequest, AsksForTheUsersLimits) {
  using namespace std::chrono_literals;
  // No limits are passed in, so the values below are those the request carries by itself.
  const common::HttpRequest request =
      redemptionRequest("https://api.kestrune.example/api/connect/redeem", "abcdefghijklmnop");
  EXPECT_EQ(request.limits.connect, 15s);
  EXPECT_EQ(request.limits.noProgress, 15s);
  EXPECT_EQ(request.limits.overall, 60s);
}

// Short names for the texts in the process tests' header; the rows copy them inside the test body,
// after static initialization is over.
const std::string& kUnreachable = harness::expected::kUnreachableAlert;
const std::string& kContent = harness::expected::kContentAlert;
const std::string& kRefusal = harness::expected::kRefusalAlert;

// The rules of the answer, in their order: transport error, no body, not an
// object, status 200, then the server's message or the refusal.
TEST(JudgeAnswer, FirstApplicableRuleDecides) {
  // A good answer in full, used both where it goes on as details and where a transport error,
  // stray bytes or another status must outweigh it.
  const std::string details = R"({"host":"rdp.example","username":"u","password":"p"})";
  struct Row {
    const char* what;
    bool failed;
    std::optional<std::string> body;
    long status;
    std::optional<std::string> alert;  // nothing: the details go on
  };
  // Rows where two rules could apply fix the order. A text body with status 500 gives the content
  // alert, not the refusal, because the body is judged before the status. A missing body counts as
  // unreachable, an empty one as bad content. Status 201 is refused even with full details, since
  // only 200 lets them through. An "error" that is an empty string is still the server's message,
  // so its alert is empty and not the refusal.
  const std::vector<Row> rows = {
      {"error beats a good answer", true, details, 200, kUnreachable},
      {"error without body", true, std::nullopt, 0, kUnreachable},
      {"no body with 200", false, std::nullopt, 200, kUnreachable},
      {"no body with 500", false, std::nullopt, 500, kUnreachable},
      {"empty body", false, "", 200, kContent},
      {"web page", false, "<html><body>hi</body></html>", 200, kContent},
      {"array", false, "[1,2]", 200, kContent},
      {"bare string", false, R"("text")", 200, kContent},
      {"number", false, "42", 200, kContent},
      {"truncated object", false, R"({"host":)", 200, kContent},
      {"500 with text body", false, "Internal Server Error", 500, kContent},
      {"400 with error array", false, R"([{"error":"x"}])", 400, kContent},
      // JSON text holds no NUL byte; the parser must not stop at one.
      {"200 object, NUL, more", false, details + std::string("\0]", 2), 200, kContent},
      {"400 message, NUL", false, std::string(R"({"error":"m"})") + '\0', 400, kContent},
      {"200 object", false, details, 200, std::nullopt},
      {"200 object with error", false, R"({"error":"ignored","host":"h"})", 200, std::nullopt},
      {"200 empty object", false, "{}", 200, std::nullopt},
      {"400 server message", false, R"({"error":"链接已过期，请重新点「连接」。"})", 400,
       "链接已过期，请重新点「连接」。"},
      {"400 empty message", false, R"({"error":""})", 400, ""},
      {"403 message kept unchanged", false, R"({"error":"a\n\n<b>b</b> %@"})", 403,
       "a\n\n<b>b</b> %@"},
      {"status 0 with message", false, R"({"error":"m"})", 0, "m"},
      {"201 with details", false, details, 201, kRefusal},
      {"204 empty object", false, "{}", 204, kRefusal},
      {"302", false, "{}", 302, kRefusal},
      {"400 numeric error", false, R"({"error":5})", 400, kRefusal},
      {"400 null error", false, R"({"error":null})", 400, kRefusal},
      {"400 object error", false, R"({"error":{"text":"x"}})", 400, kRefusal},
      {"400 no error", false, R"({"message":"x"})", 400, kRefusal},
      {"500 no error", false, "{}", 500, kRefusal},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Verdict verdict = judgeAnswer({row.failed, row.body, row.status});
    if (row.alert) {
      // std::get throws on the wrong alternative, so the kind is asserted first; a failure here
      // leaves the test and skips the remaining rows.
      ASSERT_TRUE(std::holds_alternative<Alert>(verdict));
      EXPECT_EQ(std::get<Alert>(verdict).text, *row.alert);
    } else {
      ASSERT_TRUE(std::holds_alternative<json>(verdict));
      // Compared as JSON values, so spacing and member order do not matter. A row without an alert
      // needs a body, and one whose members are all kept: a member that judgeAnswer drops would
      // still be in the parsed body and fail the comparison.
      EXPECT_EQ(std::get<json>(verdict), json::parse(*row.body));
    }
  }
}

// Only the members anything reads are kept, and only where they hold no
// object or array: nothing else of an answer costs memory, and what the
// details see is the same.
TEST(JudgeAnswer, KeepsOnlyTheScalarMembersThatAreRead) {
  // "padding" is a plain string and goes for its name alone, while "error", kept when it is a
  // string, goes here because it holds an array.
  const std::string body =
      R"({"host":"h","port":[[[]]],"name":{"a":1},"extra":[1,2,3],"padding":"x",)"
      R"("username":"u","password":"p","error":["e"]})";
  const Verdict verdict = judgeAnswer({false, body, 200});
  ASSERT_TRUE(std::holds_alternative<json>(verdict));
  // The outer parentheses keep the macro from taking the commas between the braces as argument
  // separators.
  EXPECT_EQ(std::get<json>(verdict), (json{{"host", "h"}, {"username", "u"}, {"password", "p"}}));
}

// An answer nested deeper than 512 levels is no answer; 512 levels are.
TEST(JudgeAnswer, NestingDeeperThan512LevelsIsNoJson) {
  for (const int depth : {2, 512, 513, 100000}) {
    SCOPED_TRACE(depth);
    // The outer object is the first level, so depth 512 takes 511 arrays. The depth must be at
    // least 2: with 1, "a" would have no value and the body would be no JSON for another reason.
    const std::string inner = std::string(depth - 1, '[') + std::string(depth - 1, ']');
    const Verdict verdict = judgeAnswer({false, R"({"error":"deep","a":)" + inner + "}", 400});
    ASSERT_TRUE(std::holds_alternative<Alert>(verdict));
    // Status 400 makes the outcome visible, as a parsed body gives its own message. "error" stands
    // before the nested part, so at 513 levels a message already read must still give way to the
    // content alert.
    EXPECT_EQ(std::get<Alert>(verdict).text, depth <= 512 ? "deep" : kContent);
  }
}

}  // namespace
}  // namespace kestrune::connect
