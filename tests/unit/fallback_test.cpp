// The no-link fallback: the website when it is usable, else the alert.
#include "app/fallback.hpp"
#include "tests/process/expected_texts.hpp"

#include <gtest/gtest.h>

namespace kestrune::app {
namespace {

using Kind = FallbackAction::Kind;

TEST(DecideFallback, OpensOnlyAddressesWhoseSchemeBeginsWithHttp) {
  struct Row {
    std::optional<std::string> website;
    Kind kind;
  };
  const std::vector<Row> rows = {
      {"https://kestrune.example/", Kind::OpenWebsite},
      {"http://kestrune.example/computers", Kind::OpenWebsite},
      {"https://kestrune.example:8443/a?b=c#d", Kind::OpenWebsite},
      {"httpx://kestrune.example/", Kind::OpenWebsite},  // a prefix test, not equality
      {"HTTPS://kestrune.example/", Kind::OpenWebsite},  // the parser lowercases schemes
      {std::nullopt, Kind::Alert},
      {"", Kind::Alert},
      {"kestrune.example", Kind::Alert},  // a bare host has no scheme
      {"www.kestrune.example/path", Kind::Alert},
      {"ftp://kestrune.example/", Kind::Alert},
      {"kestrune://connect", Kind::Alert},
      {"mailto:help@kestrune.example", Kind::Alert},
      {"htt://kestrune.example", Kind::Alert},
      {"ht tp://kestrune.example", Kind::Alert},  // not a valid address
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.website.value_or("<absent>"));
    const FallbackAction action = decideFallback(false, row.website);
    EXPECT_EQ(action.kind, row.kind);
    if (row.kind == Kind::OpenWebsite) {
      EXPECT_EQ(action.address, *row.website);
    }
  }
}

TEST(DecideFallback, DoesNothingOnceAnOpenEventWasHandled) {
  for (const auto& website :
       {std::optional<std::string>("https://kestrune.example/"), std::optional<std::string>(),
        std::optional<std::string>("ftp://x")}) {
    EXPECT_EQ(decideFallback(true, website).kind, Kind::Nothing);
  }
}

// The address stands alone on the last line, as the setting holds it, so
// that it can be copied whole.
TEST(DecideFallback, NoBrowserTextEndsWithTheAddress) {
  for (const std::string address :
       {"https://kestrune.example/", "http://kestrune.example/home?a=1&b=%E4", "httpx://x"}) {
    EXPECT_EQ(noBrowserText(address), harness::expected::noBrowserAlert(address));
    EXPECT_TRUE(noBrowserText(address).ends_with("\n\n" + address));
  }
}

}  // namespace
}  // namespace kestrune::app
