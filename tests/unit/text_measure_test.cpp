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
