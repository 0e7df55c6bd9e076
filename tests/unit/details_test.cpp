// The connection details: safe values, every check in turn, the port rule,
// the title rule, and the session arguments.
#include "connect/details.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune::connect {
namespace {

using nlohmann::json;

// Table-driven checks of safeValue, checkDetails and sessionArgs. Several checkDetails tests take
// a known good answer and swap or remove one member, so a failing row points at that member; the
// port rows go through JSON text instead. The last test feeds the result of checkDetails into
// sessionArgs, the whole path from an answer to an argument list. The tests share no changing
// state and can run in any order.
TEST(SafeValue, OneTo199CharactersOfTheSafeSet) {
  struct Row {
    std::string value;
    bool safe;
  };
  // The third row holds the whole set at once, so a character dropped from it fails that row. The
  // lengths 0, 1, 199 and 200 pin both ends of the range. The last row gives its length, 3,
  // because a plain literal would end at the NUL and leave just "a", which is safe.
  const std::vector<Row> rows = {
      {"a", true},
      {std::string(199, 'h'), true},
      {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_:@\\", true},
      {"rdp.kestrune.example", true},
      {"10.0.0.7", true},
      {"fe80::1", true},
      {"CORP\\ana", true},
      {"ana@corp.example", true},
      {"", false},
      {std::string(200, 'h'), false},
      {"a b", false},
      {"a\tb", false},
      {"a\nb", false},
      {"a\rb", false},
      {"a/b", false},
      {"a,b", false},
      {"a\"b", false},
      {"a'b", false},
      {"[::1]", false},
      {"a%b", false},
      {"a+b", false},
      {"a=b", false},
      {"a;b", false},
      {"ana~", false},
      {"josé", false},
      {"用户", false},
      {"a\xE2\x80\xA8", false},
      {std::string("a\0b", 3), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(safeValue(row.value), row.safe);
  }
}

// Returned by value, so a caller can change its copy without touching other rows. Every member is
// usable, which means that a refusal after one change can only come from that change.
json goodAnswer() {
  return {{"host", "rdp.kestrune.example"},
          {"username", "ana"},
          {"password", "s3cret"},
          {"port", 3390},
          {"name", "Office"}};
}

// One row changes one member of a good answer (a discarded json value
// removes it).
struct Change {
  const char* key;
  json value;
};
// A marker for "no such member". JSON null could not serve, because null is itself a value some
// rows put into the answer.
const json kRemoved = json::value_t::discarded;

json answerWith(const Change& change) {
  json answer = goodAnswer();
  if (change.value.is_discarded()) {
    answer.erase(change.key);
  } else {
    // A key the good answer lacks is added here, as the "error" row does.
    answer[change.key] = change.value;
  }
  return answer;
}

std::string describe(const Change& change) {
  // dump() escapes control characters, so a line break in a value shows as \n in the trace. It
  // throws on text that is not valid UTF-8, so a row with broken bytes would end the test here,
  // before its check.
  return std::string(change.key) + " = " +
         (change.value.is_discarded() ? "<missing>" : change.value.dump());
}

TEST(CheckDetails, UnusableHostUserOrPasswordRefusesTheAnswer) {
  // Values of another type are refused, not converted: the number 1234 does not become the
  // password "1234". Host and username must also pass the safe set, while a password is refused
  // when empty or when it holds a line break or NUL anywhere, the end included. The two NUL rows
  // give their lengths, 5 and 1, to keep the NUL inside the string.
  const std::vector<Change> rows = {
      {"host", kRemoved},
      {"host", nullptr},
      {"host", 5},
      {"host", true},
      {"host", json::array({"h"})},
      {"host", ""},
      {"host", std::string(200, 'h')},
      {"host", "rdp host"},
      {"host", "rdp.example/x"},
      {"host", "[fe80::1]"},
      {"username", kRemoved},
      {"username", nullptr},
      {"username", 7},
      {"username", ""},
      {"username", "ana maria"},
      {"username", "anaï"},
      {"username", std::string(200, 'u')},
      {"password", kRemoved},
      {"password", nullptr},
      {"password", 1234},
      {"password", false},
      {"password", ""},
      {"password", "pa\nss"},
      {"password", "pa\rss"},
      {"password", "pass\r\n"},
      {"password", "pa\vss"},
      {"password", "pa\fss"},
      {"password", "pa\xC2\x85ss"},      // U+0085
      {"password", "pa\xE2\x80\xA8ss"},  // U+2028
      {"password", "pa\xE2\x80\xA9ss"},  // U+2029
      {"password", std::string("pa\0ss", 5)},
      {"password", std::string("\0", 1)},
  };
  for (const Change& row : rows) {
    SCOPED_TRACE(describe(row));
    EXPECT_FALSE(checkDetails(answerWith(row)));
  }
}

TEST(CheckDetails, UsableValuesPassUnchanged) {
  struct Row {
    const char* key;
    json value;
    const char* field;  // which member to compare
    std::string expected;
  };
  // The password rows hold spaces, a comma, quotes, Chinese text and a tab, much of which
  // safeValue refuses, and expect them back with outer spaces untrimmed. The "error" row adds an
  // unknown member and compares the host, to show that the rest of the answer still counts.
  const std::vector<Row> rows = {
      {"host", std::string(199, 'h'), "host", std::string(199, 'h')},
      {"host", "fe80::1", "host", "fe80::1"},
      {"username", "CORP\\ana", "username", "CORP\\ana"},
      {"username", "ana@corp.example", "username", "ana@corp.example"},
      {"password", " p, \"q\" 中文 'x' ", "password", " p, \"q\" 中文 'x' "},
      {"password", "tab\there", "password", "tab\there"},
      {"password", "x", "password", "x"},
      {"error", "ignored", "host", "rdp.kestrune.example"},
  };
  for (const Row& row : rows) {
    const Change change{row.key, row.value};
    SCOPED_TRACE(describe(change));
    const auto details = checkDetails(answerWith(change));
    // Leaves the test at once on a refusal, because the lines below read through details.
    ASSERT_TRUE(details);
    // All branches name members of details, so the reference binds without a copy and lives as
    // long as details. A field other than "host" or "username" compares the password.
    const std::string& actual = std::string(row.field) == "host"       ? details->host
                                : std::string(row.field) == "username" ? details->username
                                                                       : details->password;
    EXPECT_EQ(actual, row.expected);
  }
}

// The answer's text as the server sends it, so that numbers take the JSON
// parser's own types (unsigned, signed or floating).
std::optional<int> portFromAnswerText(const std::string& portMember) {
  // For "3389.7" the text ends in ,"port":3389.7} and for an empty portMember it ends right after
  // the password. The member must be valid JSON, since parse throws otherwise.
  const std::string text = R"({"host":"h","username":"u","password":"p")" +
                           (portMember.empty() ? "" : R"(,"port":)" + portMember) + "}";
  const auto details = checkDetails(json::parse(text));
  // Nothing stands for a refused answer. A port that falls back to the default comes back as 3389,
  // so the two outcomes stay distinct.
  if (!details) return std::nullopt;
  return details->port;
}

TEST(CheckDetails, PortIsANumberFrom1To65535ElseDefaultOrRefused) {
  struct Row {
    std::string port;             // JSON text; empty: the member is missing
    std::optional<int> expected;  // nothing: the answer is refused
  };
  // Numbers behave as if cut toward zero before the range check: 65535.9 gives 65535 and passes,
  // 0.9 gives 0 and is refused. A number out of range refuses the answer, while a value that is no
  // number, or no value, gives 3389. The row 18446744073709555005 is 2^64 + 3389, which would land
  // on 3389 if it wrapped at 64 bits.
  const std::vector<Row> rows = {
      {"1", 1},
      {"3389", 3389},
      {"65535", 65535},
      {"3389.7", 3389},  // a fraction is dropped
      {"1.9", 1},
      {"65535.9", 65535},
      {"3.3e3", 3300},
      {"", 3389},
      {"null", 3389},
      {R"("3390")", 3389},  // a string, whatever digits it holds
      {R"("65536")", 3389},
      {R"("abc")", 3389},
      {"true", 3389},  // a boolean is no JSON number
      {"false", 3389},
      {"{}", 3389},
      {"[3390]", 3389},
      {"0", std::nullopt},
      {"-0", std::nullopt},
      {"0.9", std::nullopt},
      {"-0.5", std::nullopt},
      {"-1", std::nullopt},
      {"-3389", std::nullopt},
      {"65536", std::nullopt},
      {"100000", std::nullopt},
      {"4294970685", std::nullopt},  // 2^32 + 3389 must not wrap into range
      {"4294970685.0", std::nullopt},
      {"2147483648", std::nullopt},
      {"-4294963907", std::nullopt},  // -2^32 + 3389
      {"18446744073709551615", std::nullopt},
      {"18446744073709555005", std::nullopt},  // beyond 64 bits
      {"1e300", std::nullopt},
      {"-1e300", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("port " + (row.port.empty() ? "<missing>" : row.port));
    EXPECT_EQ(portFromAnswerText(row.port), row.expected);
  }
}

TEST(CheckDetails, NameGoesIntoTheTitleOnlyWhenShortAndOnOneLine) {
  // The limit counts UTF-16 units, not bytes or characters. 49 emoji make 98 units, so a letter
  // brings them to 99 and fits, while a 50th emoji makes 100 and does not.
  std::string emoji49;
  for (int i = 0; i < 49; ++i) emoji49 += "\xF0\x9F\x92\xBB";  // U+1F4BB, two units each
  std::string cjk99;
  for (int i = 0; i < 99; ++i) cjk99 += "电";
  struct Row {
    json name;  // discarded: the member is missing
    std::optional<std::string> title;
  };
  // The literals with \x85, \xA8 and \xA9 are split before "b" because a hex escape takes in every
  // hex digit that follows, and b is one. An empty name is kept as an empty title, which is not
  // the same as no title.
  const std::vector<Row> rows = {
      {"Office", "Office"},
      {"", ""},
      {std::string(99, 'n'), std::string(99, 'n')},
      {std::string(100, 'n'), std::nullopt},
      {cjk99, cjk99},  // 297 bytes but 99 units
      {cjk99 + "电", std::nullopt},
      {emoji49 + "x", emoji49 + "x"},                // 99 units
      {emoji49 + "xy", std::nullopt},                // 100 units
      {emoji49 + "\xF0\x9F\x92\xBB", std::nullopt},  // 100 units
      {"a\nb", std::nullopt},
      {"a\rb", std::nullopt},
      {"a\vb", std::nullopt},
      {"a\fb", std::nullopt},
      {"a\xC2\x85"
       "b",
       std::nullopt},
      {"a\xE2\x80\xA8"
       "b",
       std::nullopt},
      {"a\xE2\x80\xA9"
       "b",
       std::nullopt},
      {"tab\tok", "tab\tok"},
      {"办公室 PC, \"A\"", "办公室 PC, \"A\""},
      {42, std::nullopt},
      {nullptr, std::nullopt},
      {true, std::nullopt},
      {json::array({"Office"}), std::nullopt},
      {json::value_t::discarded, std::nullopt},
  };
  for (const Row& row : rows) {
    const Change change{"name", row.name};
    SCOPED_TRACE(describe(change));
    const auto details = checkDetails(answerWith(change));
    ASSERT_TRUE(details) << "an unfit name never stops the connection";
    EXPECT_EQ(details->name, row.title);
  }
}

TEST(CheckDetails, MembersAreReadFromTheObjectOnly) {
  EXPECT_FALSE(checkDetails(json::object()));
  // The nested port 1 would be in range if it were picked up, so the 3389 expected below shows
  // that only top-level members count.
  const auto details =
      checkDetails({{"host", "h"}, {"username", "u"}, {"password", "p"}, {"extra", {{"port", 1}}}});
  ASSERT_TRUE(details);
  EXPECT_EQ(details->port, 3389);
  EXPECT_FALSE(details->name);
}

TEST(SessionArgs, ServerUserPasswordThenTitleWhenGiven) {
  struct Row {
    Details details;
    std::vector<std::string> args;
  };
  // Whole vectors are compared, so order and count matter as well as text. Quotes, commas and
  // spaces stay as they are, since each argument is a string of its own. An empty name still
  // yields a title argument; only a missing one leaves it out.
  const std::vector<Row> rows = {
      {{"rdp.kestrune.example", "ana", "s3cret", 3390, "Office"},
       {"/v:rdp.kestrune.example:3390", "/u:ana", "/p:s3cret", "/title:远程电脑 - Office"}},
      {{"rdp.kestrune.example", "ana", "s3cret", 3389, std::nullopt},
       {"/v:rdp.kestrune.example:3389", "/u:ana", "/p:s3cret"}},
      {{"h", "u", "p", 1, ""}, {"/v:h:1", "/u:u", "/p:p", "/title:远程电脑 - "}},
      {{"fe80::1", "CORP\\ana", " a, \"b\" 中 ", 65535, "办公室 \"A\", 1"},
       {"/v:fe80::1:65535", "/u:CORP\\ana", "/p: a, \"b\" 中 ",
        "/title:远程电脑 - 办公室 \"A\", 1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.front());
    EXPECT_EQ(sessionArgs(row.details), row.args);
  }
}

TEST(SessionArgs, FromACheckedAnswerWithStringPort) {
  // The string "3390" is not read as a number, so the server argument ends in 3389. With no name
  // there are three arguments and no title.
  const auto details = checkDetails(
      {{"host", "10.0.0.7"}, {"username", "ana"}, {"password", "pw"}, {"port", "3390"}});
  ASSERT_TRUE(details);
  EXPECT_EQ(sessionArgs(*details),
            (std::vector<std::string>{"/v:10.0.0.7:3389", "/u:ana", "/p:pw"}));
}

}  // namespace
}  // namespace kestrune::connect
