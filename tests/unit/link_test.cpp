// Connect links: query items, the token alphabet and length, the host rule.
#include "connect/link.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune::connect {
namespace {

// Tables that pin the way from a connect link to its token: queryItems splits a query into names
// and optional values, isValidToken judges length and characters, and tokenFromLink takes a whole
// link and gives a token or nothing. Each row is checked on its own and named by SCOPED_TRACE, so
// rows can be added in any place. The two strings below serve several tests as valid tokens.
const std::string kToken16 = "abcdefghijklmnop";
// Each of the 64 accepted characters once (26 + 26 + 10 + 2), so one row with it fails if any of
// them is refused; 64 also lies within the allowed 16 to 200.
const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";

TEST(QueryItems, SplitInOrderAndPercentDecoded) {
  using Items = std::vector<std::pair<std::string, std::optional<std::string>>>;
  struct Row {
    std::string query;
    Items items;
  };
  // No value means that the item had no "=", an empty one that nothing followed it, so "t" and
  // "t=" stay apart. Empty pieces are kept: "&t=x&" gives three items, and an empty query gives
  // one nameless item, not none.
  const std::vector<Row> rows = {
      {"t=abc", {{"t", "abc"}}},
      {"t", {{"t", std::nullopt}}},
      {"t=", {{"t", ""}}},
      {"a=1&t=2&b", {{"a", "1"}, {"t", "2"}, {"b", std::nullopt}}},
      {"t=a=b", {{"t", "a=b"}}},          // split at the first "=" only
      {"t=a%26b%3Dc", {{"t", "a&b=c"}}},  // encoded "&" and "=" stay in the value
      {"t=a+b", {{"t", "a+b"}}},          // no plus-to-space
      {"%74=x", {{"t", "x"}}},            // the name is decoded too
      {"t=%E4%B8%AD", {{"t", "中"}}},
      {"&t=x&", {{"", std::nullopt}, {"t", "x"}, {"", std::nullopt}}},
      {"", {{"", std::nullopt}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.query);
    Items items;
    // Copied into pairs so that one comparison covers the number of items, their order, names and
    // values.
    for (const QueryItem& item : queryItems(row.query)) items.emplace_back(item.name, item.value);
    EXPECT_EQ(items, row.items);
  }
}

TEST(IsValidToken, SixteenToTwoHundredUrlSafeBase64Characters) {
  struct Row {
    std::string token;
    bool valid;
  };
  // Most refused 16-character rows are fifteen good letters and one bad character, so the length
  // passes and only the character can fail them. The row with a NUL byte gives its length of 16,
  // because a plain C string would end after 15 letters and be refused for being short.
  const std::vector<Row> rows = {
      {kToken16, true},
      {std::string(16, 'A'), true},
      {std::string(200, 'z'), true},
      {kAlphabet, true},
      {"----____00009999", true},
      {std::string(15, 'a'), false},
      {std::string(201, 'a'), false},
      {"", false},
      {std::string(16, 'a') + std::string(185, '-'), false},  // 201
      {"abcdefghijklmno+", false},
      {"abcdefghijklmno=", false},
      {"abcdefghijklmno.", false},
      {"abcdefghijklmno~", false},
      {"abcdefghijklmno/", false},
      {"abcdefghijklmno ", false},
      {"abcdefghijklmno%", false},
      {"abcdefghijklmnoé", false},
      {"abcdefghijklmno中", false},
      {std::string("abcdefghijklmno\0", 16), false},
      {std::string(16, '\xC3'), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.token);
    EXPECT_EQ(isValidToken(row.token), row.valid);
  }
}

TEST(TokenFromLink, HostConnectAndTheLastTDecide) {
  // Also 16 valid characters but different from kToken16, so the result shows which of two "t"
  // items was taken.
  const std::string other = "ZYXWVUTSRQPONMLK";
  struct Row {
    std::string link;
    std::optional<std::string> token;
  };
  // The last "t" is chosen first and checked afterwards: a good token followed by "t=short" gives
  // nothing, with no return to the earlier one. Length and alphabet apply to the decoded value:
  // "%41bcdefghijklmnop" is 18 characters long but decodes to 16 and passes, while
  // "abcdefghijklmno%2B" decodes to 16 with a "+" and fails. The host is decoded too, then
  // compared with case, so "%63onnect" matches and "Connect" does not.
  const std::vector<Row> rows = {
      {"kestrune://connect?t=" + kToken16, kToken16},
      {"kestrune://connect?t=" + std::string(200, 'x'), std::string(200, 'x')},
      {"kestrune://connect?t=" + kAlphabet, kAlphabet},
      // Scheme, path, port, user part, fragment and other items are ignored.
      {"other-scheme://connect?t=" + kToken16, kToken16},
      {"https://connect/some/path?x=1&t=" + kToken16 + "&y#frag", kToken16},
      {"kestrune://user:pw@connect:4000/p?t=" + kToken16, kToken16},
      {"kestrune://%63onnect?t=" + kToken16, kToken16},  // the host is decoded
      // A percent-encoded letter counts as that letter.
      {"kestrune://connect?t=%41bcdefghijklmnop", "Abcdefghijklmnop"},
      {"kestrune://connect?%74=" + kToken16, kToken16},
      // The last "t" decides.
      {"kestrune://connect?t=" + kToken16 + "&t=" + other, other},
      {"kestrune://connect?t=short&t=" + kToken16, kToken16},
      {"kestrune://connect?t=" + kToken16 + "&t", std::nullopt},
      {"kestrune://connect?t=" + kToken16 + "&t=", std::nullopt},
      {"kestrune://connect?t=" + kToken16 + "&t=short", std::nullopt},
      {"kestrune://connect?T=" + kToken16, std::nullopt},
      {"kestrune://connect?T=" + kToken16 + "&t=" + other, other},
      {"kestrune://connect?tt=" + kToken16, std::nullopt},
      // Host rule.
      {"kestrune://Connect?t=" + kToken16, std::nullopt},
      {"kestrune://CONNECT?t=" + kToken16, std::nullopt},
      {"kestrune://connect.example?t=" + kToken16, std::nullopt},
      {"kestrune://other?t=" + kToken16, std::nullopt},
      {"kestrune:connect?t=" + kToken16, std::nullopt},  // no host at all
      {"kestrune:///connect?t=" + kToken16, std::nullopt},
      // Length and alphabet.
      {"kestrune://connect?t=" + std::string(15, 'a'), std::nullopt},
      {"kestrune://connect?t=" + std::string(201, 'a'), std::nullopt},
      {"kestrune://connect?t=abcdefghijklmno+", std::nullopt},
      {"kestrune://connect?t=abcdefghijklmno%2B", std::nullopt},
      {"kestrune://connect?t=abcdefghijklmno%3D", std::nullopt},
      {"kestrune://connect?t=abcdefghijklmno.", std::nullopt},
      {"kestrune://connect?t=abcdefghijklmno~", std::nullopt},
      {"kestrune://connect?t=abcdefghijklmno%2F", std::nullopt},
      {"kestrune://connect?t=abcdefghijklmno%20", std::nullopt},
      {"kestrune://connect?t=abcdefghijklmno%C3%A9", std::nullopt},
      {"kestrune://connect?t=abcdefghijklmno%00", std::nullopt},
      {"kestrune://connect?t=abcdefghijklmno%zz", std::nullopt},
      // No query, or no address at all.
      {"kestrune://connect", std::nullopt},
      {"kestrune://connect?", std::nullopt},
      {"kestrune://connect#t=" + kToken16, std::nullopt},
      {"connect?t=" + kToken16, std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.link);
    EXPECT_EQ(tokenFromLink(row.link), row.token);
  }
}

}  // namespace
}  // namespace kestrune::connect
