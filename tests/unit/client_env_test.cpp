// The client's settings file as the launcher leaves it, and the start time.
#include "launch/client_env.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace kestrune::launch {
namespace {

using nlohmann::json;

json parsed(const std::string& text) {
  json value = json::parse(text, nullptr, false);
  EXPECT_TRUE(value.is_object()) << text;
  return value;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(UpdatedSettings, WithoutAFileExactlyTwoMembersSortedOnePerLine) {
  const std::string text = updatedSettings(std::nullopt);
  EXPECT_EQ(parsed(text),
            json({{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}));
  const std::vector<std::string> lines = linesOf(text);
  ASSERT_EQ(lines.size(), 4u) << text;
  EXPECT_EQ(lines[0], "{");
  EXPECT_NE(lines[1].find("\"SDL_ConnectionDialog\": false"), std::string::npos);
  EXPECT_NE(lines[2].find("\"UseLocalMouseScrollDirection\": true"), std::string::npos);
  EXPECT_TRUE(lines[1].starts_with(" ") && lines[2].starts_with(" ")) << "members indented";
  EXPECT_EQ(lines[3], "}");
}

TEST(UpdatedSettings, OwnsTwoMembersAndKeepsTheRest) {
  struct Row {
    std::optional<std::string> current;
    json expected;
  };
  const std::vector<Row> rows = {
      // A stored number or boolean for the scroll direction stays.
      {R"({"UseLocalMouseScrollDirection":false})",
       {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", false}}},
      {R"({"UseLocalMouseScrollDirection":true})",
       {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
      {R"({"UseLocalMouseScrollDirection":0})",
       {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", 0}}},
      {R"({"UseLocalMouseScrollDirection":-2.5})",
       {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", -2.5}}},
      // Anything else becomes true.
      {R"({"UseLocalMouseScrollDirection":"false"})",
       {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
      {R"({"UseLocalMouseScrollDirection":null})",
       {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
      {R"({"UseLocalMouseScrollDirection":[0]})",
       {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
      {R"({"UseLocalMouseScrollDirection":{}})",
       {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
      // The connection dialog is always off.
      {R"({"SDL_ConnectionDialog":true})",
       {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
      {R"({"SDL_ConnectionDialog":"yes","UseLocalMouseScrollDirection":1})",
       {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", 1}}},
      // Other members keep their values.
      {R"({"a":1,"nested":{"z":[1,"two",null]},"Zoom":"s","中文":"值","SDL_Other":true})",
       {{"a", 1},
        {"nested", {{"z", {1, "two", nullptr}}}},
        {"Zoom", "s"},
        {"中文", "值"},
        {"SDL_Other", true},
        {"SDL_ConnectionDialog", false},
        {"UseLocalMouseScrollDirection", true}}},
      // Not an object: replaced by the two members.
      {R"([1,2])", {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
      {R"("text")", {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
      {"42", {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
      {"not json", {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
      {R"({"a":1)", {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
      {"", {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
      {"{\"a\":\"\xFF\"}",
       {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
      // JSON text holds no NUL byte: the object before one is no file's content.
      {std::string("{\"a\":1}\0[", 9),
       {{"SDL_ConnectionDialog", false}, {"UseLocalMouseScrollDirection", true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.current.value_or("<no file>"));
    EXPECT_EQ(parsed(updatedSettings(row.current)), row.expected);
  }
}

// A file nested deeper than any settings file counts as unreadable: writing it
// back would overflow the stack or take gigabytes of indentation.
TEST(UpdatedSettings, DeepNestingIsUnreadableBoundedNestingKept) {
  struct Row {
    int depth;
    bool kept;
  };
  for (const Row& row : {Row{2, true}, Row{512, true}, Row{514, false}, Row{100000, false}}) {
    SCOPED_TRACE(row.depth);
    const std::string inner = std::string(row.depth - 1, '[') + std::string(row.depth - 1, ']');
    const json settings = parsed(updatedSettings("{\"a\":" + inner + "}"));
    EXPECT_EQ(settings.contains("a"), row.kept);
    EXPECT_EQ(settings.size(), row.kept ? 3u : 2u);
  }
}

TEST(UpdatedSettings, KeysInSortedOrder) {
  const std::string text = updatedSettings(R"({"b":1,"a":2,"SDL_Z":3,"Aa":4})");
  const std::vector<std::string> keys{"\"Aa\"",    "\"SDL_ConnectionDialog\"",
                                      "\"SDL_Z\"", "\"UseLocalMouseScrollDirection\"",
                                      "\"a\"",     "\"b\""};
  std::size_t last = 0;
  for (const std::string& key : keys) {
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GE(at, last) << key << " out of order in\n" << text;
    last = at;
  }
}

TEST(UpdatedSettings, ASecondRunChangesNothing) {
  const std::optional<std::string> inputs[] = {
      std::nullopt,
      "",
      "[]",
      R"({"UseLocalMouseScrollDirection":false,"SDL_ConnectionDialog":true})",
      R"({"z":{"b":[1,2],"a":"中"},"UseLocalMouseScrollDirection":0,"k":1.5})",
      "{ \"spaced\" :\t true }\n\n",
  };
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.value_or("<no file>"));
    const std::string once = updatedSettings(input);
    EXPECT_EQ(updatedSettings(once), once);
  }
}

TEST(StartTimeText, WholeSecondsRoundedWithoutDecimalPoint) {
  struct Row {
    double seconds;
    const char* text;
  };
  const std::vector<Row> rows = {
      {1700000000.6, "1700000001"},
      {1700000000.4, "1700000000"},
      {1700000000.0, "1700000000"},
      {1699999999.9, "1700000000"},
      {0.0, "0"},
      {4102444800.2, "4102444800"},  // beyond 32 bits
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(startTimeText(row.seconds), row.text);
  }
}

}  // namespace
}  // namespace kestrune::launch
