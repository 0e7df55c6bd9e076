// Lengths in UTF-16 code units and the newline set, on UTF-8 text.
#include "base/text_measure.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune::base {
namespace {

TEST(Utf16Length, CountsCodeUnitsNotBytes) {
  struct Row {
    std::string utf8;
    std::size_t units;
  };
  const std::vector<Row> rows = {
      {"", 0},
      {"abc", 3},
      {"远程电脑", 4},            // three bytes each, one unit each
      {"é", 1},                   // two bytes
      {"\xF0\x9F\x98\x80", 2},    // U+1F600 needs a surrogate pair
      {"a\xF0\x9F\x98\x80z", 4},  // pair between two letters
      {"\xFF", 1},                // a stray byte counts as one replacement
      {"\xE4\xB8", 2},            // a cut-off sequence: each byte alone
      {"\xC0\xAF", 2},            // overlong form of "/" is no character
      {"\xED\xA0\x80", 3},        // an encoded surrogate is no character
      {std::string(99, 'x'), 99},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.utf8);
    EXPECT_EQ(utf16Length(row.utf8), row.units);
  }
}

TEST(IsNewline, HoldsExactlyThePlatformSet) {
  for (char32_t c = 0; c < 0x3000; ++c) {
    const bool expected =
        c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
    EXPECT_EQ(isNewline(c), expected) << "U+" << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_FALSE(isNewline(0x10FFFF));
}

TEST(ContainsNewline, FindsEveryNewlineInUtf8) {
  struct Row {
    std::string utf8;
    bool found;
  };
  const std::vector<Row> rows = {
      {"", false},
      {"plain text", false},
      {"tab\there", false},
      {"中文名字", false},
      {"a\nb", true},
      {"a\vb", true},
      {"a\fb", true},
      {"a\rb", true},
      {"end\n", true},
      {"a\xC2\x85z", true},       // U+0085
      {"a\xE2\x80\xA8z", true},   // U+2028
      {"a\xE2\x80\xA9z", true},   // U+2029
      {"a\xE2\x80\xA7z", false},  // U+2027, next to the separators
      {"a\xC2\x84z", false},      // U+0084
      {"a\x85z", false},          // a stray byte 0x85 is not U+0085
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.utf8);
    EXPECT_EQ(containsNewline(row.utf8), row.found);
  }
}

TEST(OnlyCharsFrom, ComparesBytes) {
  EXPECT_TRUE(onlyCharsFrom("", "ab"));
  EXPECT_TRUE(onlyCharsFrom("abba", "ab"));
  EXPECT_FALSE(onlyCharsFrom("abc", "ab"));
  EXPECT_FALSE(onlyCharsFrom(std::string_view("a\0b", 3), "ab"));
  EXPECT_FALSE(onlyCharsFrom("é", "abcdefghijklmnopqrstuvwxyz"));
}

}  // namespace
}  // namespace kestrune::base

namespace kestrune::base {
namespace {

TEST(Displayable, ControlCharactersBecomeVisibleSignsAndNothingIsCut) {
  struct Row {
    std::string in;
    std::string out;
  };
  const std::vector<Row> rows = {
      {"服务器维护中", "服务器维护中"},
      {"a\n\nb\tc", "a\n\nb\tc"},
      {std::string("前\0后", 7), "前␀后"},
      {std::string("\0", 1), "␀"},
      {"\x1b[31mred\x1b[0m", "␛[31mred␛[0m"},
      {"title\rbody", "title␍body"},
      {"a\x0b\x0c\x7f", "a␋␌␡"},
      {"\x01\x1f", "␁␟"},
      {"a\xC2\x85"
       "b\xC2\x9B"
       "c",
       "a\uFFFDb\uFFFDc"},
      {"bad \xFF\xC0 bytes", "bad \uFFFD\uFFFD bytes"},
      {"\u2028 and \u202E stay", "\u2028 and \u202E stay"},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(displayable(row.in), row.out);
  }
  const std::string large(1024 * 1024, 'x');
  EXPECT_EQ(displayable(large), large);
}

}  // namespace
}  // namespace kestrune::base
