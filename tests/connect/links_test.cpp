// Connect links through the built launcher: which links reach the API, with
// which token, and which end in the link alert before any request.
#include <gtest/gtest.h>

#include <ostream>

#include "connect_support.hpp"

namespace kestrune::connect_test {
namespace {

using harness::ApiServer;
using harness::headlessAlert;

// Runs the launcher once per table row and judges it from outside: exit status, standard error,
// the requests the API double saw and the client's record. A BadLink row must be refused; a
// GoodLink row also carries the token the API must receive. Each row gets its own ApiServer and
// Bundle, so requests count from zero.
struct BadLink {
  const char* name;
  std::string link;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row type's namespace.
void PrintTo(const BadLink& row, std::ostream* out) {
  *out << row.name;
}

class BadLinks : public ::testing::TestWithParam<BadLink> {};

TEST_P(BadLinks, EndInTheLinkAlertWithoutARequest) {
  // The double would answer with good details, so a link let through by mistake would not end in
  // an alert for some other reason.
  ApiServer api({"--body", goodDetails().dump()});
  const Bundle bundle = bundleFor(api.base());
  const Outcome run = bundle.run({GetParam().link});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, headlessAlert(kLinkAlert));
  EXPECT_TRUE(api.requests().empty());
  EXPECT_FALSE(bundle.clientRecord());
}

// The shortest token accepted: Token16 passes and Token15 does not. Where a row appends something
// to it, the appended part is what gets the link refused.
const std::string k16 = token(16);

// Items are split before they are decoded: in EncodedAmpersandJoinsItems, %26 becomes part of one
// long value holding & and =, which is refused. Decoding first would yield a second, good t.
// LastTEmpty shows that an empty last t does not fall back to the good one before it.
INSTANTIATE_TEST_SUITE_P(
    Links, BadLinks,
    ::testing::Values(
        BadLink{"Token15", linkFor(token(15))}, BadLink{"Token201", linkFor(token(201))},
        BadLink{"HostInOtherCase", "kestrune://Connect?t=" + k16},
        BadLink{"OtherHost", "kestrune://connect.example?t=" + k16},
        BadLink{"NoQuery", "kestrune://connect"},
        BadLink{"NoTItem", "kestrune://connect?token=" + k16},
        BadLink{"LastTWithoutEquals", linkFor(k16) + "&t"},
        BadLink{"LastTEmpty", linkFor(k16) + "&t="},
        BadLink{"OnlyUpperCaseT", "kestrune://connect?T=" + k16},
        BadLink{"Plus", linkFor(k16 + "+")}, BadLink{"EncodedPlus", linkFor(k16 + "%2B")},
        BadLink{"Equals", linkFor(k16 + "=")}, BadLink{"EncodedEquals", linkFor(k16 + "%3D")},
        BadLink{"Dot", linkFor(k16 + ".")}, BadLink{"Tilde", linkFor(k16 + "~")},
        BadLink{"Slash", linkFor(k16 + "/")}, BadLink{"EncodedSpace", linkFor(k16 + "%20")},
        BadLink{"Space", linkFor(k16 + " ")}, BadLink{"NonAscii", linkFor(k16 + "é")},
        BadLink{"EncodedNonAscii", linkFor(k16 + "%C3%A9")},
        BadLink{"FullWidthLetter", linkFor(k16.substr(1) + "Ａ")},
        BadLink{"BadEscape", linkFor(k16 + "%zz")},
        BadLink{"EncodedAmpersandJoinsItems", linkFor(k16 + "%26t=" + k16)},
        // Hosts are compared as written: no international-name mapping.
        BadLink{"FullWidthHost", "kestrune://ｃｏｎｎｅｃｔ?t=" + k16},
        BadLink{"FullWidthUpperCaseHost", "kestrune://ＣＯＮＮＥＣＴ?t=" + k16},
        BadLink{"HostWithSoftHyphen", "kestrune://CONNECT%C2%AD?t=" + k16},
        BadLink{"LowerCaseHostWithSoftHyphen", "kestrune://connect%C2%AD?t=" + k16},
        BadLink{"PunycodeHost", "kestrune://xn--connect-?t=" + k16}),
    [](const auto& info) { return std::string(info.param.name); });

struct GoodLink {
  const char* name;
  std::string link;
  std::string token;  // what the API must receive
};

void PrintTo(const GoodLink& row, std::ostream* out) {
  *out << row.name;
}

class GoodLinks : public ::testing::TestWithParam<GoodLink> {};

TEST_P(GoodLinks, ReachTheApiWithTheTokenAndStartTheClient) {
  ApiServer api({"--body", goodDetails().dump()});
  const Bundle bundle = bundleFor(api.base());
  const Outcome run = bundle.run({GetParam().link});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto requests = api.requests();
  // Ends the test on a wrong count, since requests[0] on an empty list would be out of bounds.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(tokenOf(requests[0]), GetParam().token);
  EXPECT_TRUE(bundle.clientRecord());
}

const std::string k200 = token(200);
// Both tokens have 19 characters, within the accepted 16 to 200, so SecondTWins is decided by
// position alone.
const std::string kFirst = "first-token-0123456";
const std::string kSecond = "second_token_ABCDEF";

// %61 decodes to a, so EncodedLetter needs token() to start with an a; %74 decodes to t.
INSTANTIATE_TEST_SUITE_P(
    Links, GoodLinks,
    ::testing::Values(
        GoodLink{"Token16", linkFor(k16), k16}, GoodLink{"Token200", linkFor(k200), k200},
        GoodLink{"EncodedLetter", linkFor("%61" + k16.substr(1)), k16},
        GoodLink{"EncodedItemName", "kestrune://connect?%74=" + k16, k16},
        GoodLink{"SecondTWins", "kestrune://connect?t=" + kFirst + "&t=" + kSecond, kSecond},
        GoodLink{"OtherItemsIgnored", "kestrune://connect?a=1&t=" + k16 + "&T=x&b", k16},
        GoodLink{"AnyScheme", "foo://connect?t=" + k16, k16},
        GoodLink{"PathPortUserAndFragmentIgnored",
                 "kestrune://someone@connect:99/a/b?t=" + k16 + "#part", k16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenEvent, OnlyTheFirstItemCounts) {
  ApiServer api({"--body", goodDetails().dump()});
  const Bundle bundle = bundleFor(api.base());
  // A bad link first: the good one after it is never looked at.
  const Outcome bad = bundle.run({linkFor(token(15)), linkFor(k16)});
  EXPECT_EQ(bad.err, headlessAlert(kLinkAlert));
  // Must come before the second run: both runs share this server, and the single request expected
  // later is the total for the two.
  EXPECT_TRUE(api.requests().empty());
  // A good link first: the file after it is not opened.
  const fs::path file = bundle.root() / "office.rdp";
  harness::writeFile(file, "full address:s:host.example\n");
  const Outcome good = bundle.run({linkFor(k16), file.string()});
  EXPECT_EQ(good.exitStatus, 0) << good.err;
  EXPECT_EQ(api.requests().size(), 1u);
  EXPECT_FALSE(fs::exists(bundle.supportFolder() / "last.rdp"));
}

}  // namespace
}  // namespace kestrune::connect_test
