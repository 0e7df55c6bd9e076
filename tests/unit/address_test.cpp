// The one reader of an address's host and port, which the connection file
// and the adapter share.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "common/address.hpp"

namespace kestrune::common {
namespace {

struct AddressCase {
  std::string_view text;
  std::optional<std::string_view> host;  // nothing: no address
  std::optional<std::uint16_t> port;
  bool bracketed = false;
};

TEST(SplitAddress, HostPortAndBrackets) {
  const AddressCase rows[] = {
      {"pc.example", "pc.example", std::nullopt},
      {"pc.example:3390", "pc.example", 3390},
      {"10.0.0.5:65535", "10.0.0.5", 65535},
      {"pc:00001", "pc", 1},
      {"[::1]", "::1", std::nullopt, true},
      {"[fe80::1]:3391", "fe80::1", 3391, true},
      {"[pc.example]", "pc.example", std::nullopt, true},
      {"2001:db8::7", "2001:db8::7", std::nullopt},
      {"::1:3389", "::1:3389", std::nullopt},  // more than one colon: all host
      {"pc:0", std::nullopt, std::nullopt},
      {"pc:65536", std::nullopt, std::nullopt},
      {"pc:000001", std::nullopt, std::nullopt},  // six digits
      {"pc:", std::nullopt, std::nullopt},
      {"pc:+12", std::nullopt, std::nullopt},
      {"pc:12a", std::nullopt, std::nullopt},
      {":3389", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"[]", std::nullopt, std::nullopt},
      {"[]:3389", std::nullopt, std::nullopt},
      {"[::1", std::nullopt, std::nullopt},
      {"[::1]x", std::nullopt, std::nullopt},
      {"[::1]:", std::nullopt, std::nullopt},
      {"[::1]:99999", std::nullopt, std::nullopt},
  };
  for (const AddressCase& row : rows) {
    SCOPED_TRACE(row.text);
    const auto got = splitAddress(row.text);
    ASSERT_EQ(got.has_value(), row.host.has_value());
    if (!got) continue;
    EXPECT_EQ(got->host, *row.host);
    EXPECT_EQ(got->port, row.port);
    EXPECT_EQ(got->bracketed, row.bracketed);
  }
}

}  // namespace
}  // namespace kestrune::common
