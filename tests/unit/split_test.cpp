// The one split of the programs' lists.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "common/split.hpp"

namespace kestrune::common {
namespace {

using Pieces = std::vector<std::string_view>;

// Holds two ways of splitting against each other on the same text: splitAll gives one piece more
// than there are separators, and splitEnded leaves out the last piece if it is empty. So "a:b::"
// gives four pieces in one and three in the other.
struct SplitCase {
  std::string_view text;
  Pieces all;    // splitAll
  Pieces ended;  // splitEnded
};

TEST(Split, EveryPieceOrEveryEndedPiece) {
  const SplitCase cases[] = {
      {"", {""}, {}},
      {"a", {"a"}, {"a"}},
      {"a:", {"a", ""}, {"a"}},
      {":", {"", ""}, {""}},
      {"a::b", {"a", "", "b"}, {"a", "", "b"}},
      {"a:b:", {"a", "b", ""}, {"a", "b"}},
      {"a:b::", {"a", "b", "", ""}, {"a", "b", ""}},
      {":a", {"", "a"}, {"", "a"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(splitAll(c.text, ':'), c.all);
    EXPECT_EQ(splitEnded(c.text, ':'), c.ended);
  }
}

TEST(Split, CutsAtNulBytes) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the NUL bytes in the text; three of them end three pieces, the last one
  // empty.
  EXPECT_EQ(splitEnded("sh\0-c\0\0"sv, '\0'), (Pieces{"sh", "-c", ""}));
}

}  // namespace
}  // namespace kestrune::common
