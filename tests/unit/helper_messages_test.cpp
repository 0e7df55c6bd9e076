// What crosses the pipes between the launcher and its helper programs: every
// text arrives byte for byte, and anything that is not a whole message is
// refused rather than half read.
#include "common/helper_messages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune::common {
namespace {

using namespace std::string_literals;

// Each field is sent as its length in decimal, a line feed and then that many bytes. Because the
// reader counts bytes and looks for no terminator, a field may hold NULs, line feeds or text that
// looks like a length, such as "12\n". No fields and one empty field must stay different messages.
TEST(Fields, TravelByteForByte) {
  const std::vector<std::vector<std::string>> rows = {
      {},
      {""},
      {"", "", ""},
      {"远程电脑", "第一段。\n\n第二段。"},
      {"a\0b"s, "\n", "12\n"},
      {"1\nx", std::string(70000, 'z')},
  };
  for (const auto& fields : rows) {
    const auto decoded = decodeFields(encodeFields(fields));
    // Fatal, so that an empty optional is not dereferenced on the next line.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, fields);
  }
}

// A length has one accepted spelling: digits only, without sign, blank or leading zero. In
// "1\na2\nb" the first field is complete, but the second promises two bytes and has one, so the
// whole message is refused and "a" is not handed out alone.
TEST(Fields, RefuseWhatIsNotAWholeMessage) {
  const std::vector<std::string> rows = {
      "3\nab",             // shorter than its length
      "3",                 // no line feed after the length
      "x\nab",             // no length
      "-1\n",              // a sign
      "+1\na",             // a sign
      "01\na",             // a leading zero
      " 1\na",             // a blank
      "1 \na",             // a blank
      "1\na2\nb",          // the second field cut short
      "99999999999999\n",  // longer than any message
  };
  for (const auto& bytes : rows) {
    SCOPED_TRACE(bytes);
    EXPECT_FALSE(decodeFields(bytes));
  }
}

// A dialog without buttons and one with a single empty button must not become the same thing.
// Markup, percent signs and a NUL in the body arrive as plain bytes.
TEST(DialogMessage, KeepsTitleBodyAndButtons) {
  const std::vector<Dialog> rows = {
      {"远程电脑", "无法启动远程桌面组件。", {}},
      {"远程电脑", "检测到…\n\n连接时…", {"仍然连接", "先不连"}},
      {"", "", {""}},
      {"t", "<b>%s\0tail</b>"s, {}},
  };
  for (const auto& dialog : rows) {
    const auto decoded = dialogFrom(dialogMessage(dialog));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->title, dialog.title);
    EXPECT_EQ(decoded->body, dialog.body);
    EXPECT_EQ(decoded->buttons, dialog.buttons);
  }
  // The body is required even where it is empty: one field is too few, and so is an empty message.
  EXPECT_FALSE(dialogFrom(encodeFields({"only a title"})));
  EXPECT_FALSE(dialogFrom(""));
}

// A dialog is a title, a body and a few buttons, each of a bounded length:
// anything more is no dialog of the launcher's.
TEST(DialogMessage, RefusesMoreFieldsOrLongerFieldsThanADialogHas) {
  // Built in parentheses to get a count of copies; each of the three sits exactly at its limit,
  // and the rows below go one past it.
  const std::string button(kDialogButtonLimit, 'b');
  const std::string body(kDialogBodyLimit, 'x');
  const std::vector<std::string> most(kDialogButtonsLimit, button);
  struct Row {
    const char* name;
    std::vector<std::string> fields;
    bool accepted;
  };
  // The head comes by value, so appending changes a copy and "most" stays usable for the next row.
  const auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // The first row has every part at its limit at once and is accepted, so the limits are
  // inclusive. Each refused row breaks one rule; the million empty fields are all short enough and
  // fail by their number alone.
  const Row rows[] = {
      {"the most of everything", with({std::string(kDialogTitleLimit, 't'), body}, most), true},
      {"one button more", with({"t", "b"}, with(most, {"x"})), false},
      {"a long title", {std::string(kDialogTitleLimit + 1, 't'), "b"}, false},
      {"a long body", {"t", body + "x"}, false},
      {"a long button", {"t", "b", button + "x"}, false},
      {"a million empty fields", std::vector<std::string>(1000000), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(dialogFrom(encodeFields(row.fields)).has_value(), row.accepted);
  }
}

TEST(RequestMessage, KeepsAddressTypeBodyAndLimits) {
  using std::chrono::milliseconds;
  // Runs once with the default limits and once with values that include both ends of the accepted
  // range, 1 and 3600000 milliseconds.
  for (const HttpLimits& limits :
       {HttpLimits{}, HttpLimits{milliseconds(1), milliseconds(250), milliseconds(3600000)}}) {
    const HttpRequest request{"https://api.example/api/connect/redeem", "application/json",
                              R"({"token":"abcdefghijklmnop"})", limits};
    const auto decoded = requestFrom(requestMessage(request));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->address, request.address);
    EXPECT_EQ(decoded->contentType, request.contentType);
    EXPECT_EQ(decoded->body, request.body);
    EXPECT_EQ(decoded->limits, limits);
  }
}

// A request has six fields: three texts, then three limits as whole milliseconds. Five or seven
// fields are refused, as are a limit of 0, one past 3600000, an empty one, a negative one and a
// fraction.
TEST(RequestMessage, RefusesOtherFieldsAndLimits) {
  const std::vector<std::vector<std::string>> rows = {
      {"a", "b", "c"},
      {"a", "b", "c", "1", "1"},
      {"a", "b", "c", "1", "1", "1", "1"},
      {"a", "b", "c", "0", "1", "1"},
      {"a", "b", "c", "1", "", "1"},
      {"a", "b", "c", "1", "1", "-5"},
      {"a", "b", "c", "1", "1", "3600001"},
      {"a", "b", "c", "1", "1.5", "1"},
  };
  for (const auto& fields : rows) {
    SCOPED_TRACE(encodeFields(fields));
    EXPECT_FALSE(requestFrom(encodeFields(fields)));
  }
}

// Covers both directions of the login exchange: the dialog on its way to the helper and the typed
// credentials on their way back.
TEST(LoginMessage, KeepsTitleBodyAndUserNameAndTheAnswerBothFields) {
  const LoginDialog dialog{"远程电脑", "远程电脑：pc.example:3389\n\n· 打印机", "CORP\\ana"};
  const auto shown = loginFrom(loginMessage(dialog));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->title, dialog.title);
  EXPECT_EQ(shown->body, dialog.body);
  EXPECT_EQ(shown->username, dialog.username);
  // The passwords hold a line feed, a comma, quotes and a NUL, which would break a format built on
  // separators. An empty user name is a valid answer.
  for (const Credentials& typed : {Credentials{"ana", "pa ss\n,\"word\"中文"}, Credentials{"", "x"},
                                   Credentials{"a\0b"s, "\0"s}}) {
    const auto answer = credentialsFrom(credentialsMessage(typed));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->username, typed.username);
    EXPECT_EQ(answer->password, typed.password);
  }
  // Anything but exactly the fields is no message of theirs.
  EXPECT_FALSE(loginFrom(encodeFields({"t", "b"})));
  // A plain dialog would take further fields as buttons; the login dialog has exactly three.
  EXPECT_FALSE(loginFrom(encodeFields({"t", "b", "u", "x"})));
  EXPECT_FALSE(loginFrom(encodeFields({std::string(kDialogTitleLimit + 1, 't'), "b", "u"})));
  EXPECT_FALSE(loginFrom(encodeFields({"t", std::string(kDialogBodyLimit + 1, 'b'), "u"})));
  // The user name is held to the title's limit, having none of its own here.
  EXPECT_FALSE(loginFrom(encodeFields({"t", "b", std::string(kDialogTitleLimit + 1, 'u')})));
  EXPECT_FALSE(loginFrom(encodeFields(std::vector<std::string>(1000000))));
  EXPECT_FALSE(credentialsFrom(encodeFields({"ana"})));
  EXPECT_FALSE(credentialsFrom(encodeFields({"ana", "pw", "more"})));
  // The second field announces two bytes and brings one; the complete user name before it does not
  // rescue the message.
  EXPECT_FALSE(credentialsFrom("3\nana2\np"));  // cut short
}

TEST(RequestMessage, KeepsAddressTypeAndBody) {
  // Gives no limits, so the defaults have to make a request that the reader accepts.
  const HttpRequest request{"https://api.example/api/connect/redeem", "application/json",
                            R"({"token":"abcdefghijklmnop"})"};
  const auto decoded = requestFrom(requestMessage(request));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->address, request.address);
  EXPECT_EQ(decoded->contentType, request.contentType);
  EXPECT_EQ(decoded->body, request.body);
  EXPECT_FALSE(requestFrom(encodeFields({"a", "b"})));
  // One field after the body is not enough, because the limits come as three.
  EXPECT_FALSE(requestFrom(encodeFields({"a", "b", "c", "d"})));
}

// An absent body and an empty one are different answers, as the rows with status 500 and 204 show.
// Both add no bytes after the head, so the head itself has to tell them apart. A failed answer
// consists of the head alone.
TEST(AnswerMessage, KeepsFailureStatusAndBody) {
  const std::vector<HttpAnswer> rows = {
      {true, std::nullopt, 0},       {false, std::string(R"({"host":"h"})"), 200},
      {false, std::string(), 204},   {false, std::nullopt, 500},
      {false, "page\0with NUL"s, 0}, {false, std::string("x"), 2147483647},
  };
  for (const auto& answer : rows) {
    // The head, then the body's bytes, as the fetch program writes them.
    const auto decoded =
        answerFrom(answerMessageHead(answer) + (answer.failed ? "" : answer.body.value_or("")));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->failed, answer.failed);
    EXPECT_EQ(decoded->status, answer.status);
    EXPECT_EQ(decoded->body, answer.body);
  }
}

// A failure carries no further field, and an answer needs a numeric status. In the last row the
// status announces three bytes and has two, so it must not be read as 20.
TEST(AnswerMessage, RefusesAnythingElse) {
  const std::vector<std::string> rows = {
      "",
      encodeFields({"failed", "x"}),
      encodeFields({"answer"}),
      encodeFields({"answer", "2x0", "body"}),
      encodeFields({"answer", "", "body"}),
      encodeFields({"answer", "200", "body", "more"}),
      encodeFields({"ok", "200", "body"}),
      "6\nanswer3\n20",  // the status cut short
  };
  for (const auto& bytes : rows) {
    SCOPED_TRACE(bytes);
    EXPECT_FALSE(answerFrom(bytes));
  }
}

}  // namespace
}  // namespace kestrune::common
