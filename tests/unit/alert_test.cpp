// The fatal alert: one title, the caller's body unchanged, one dismiss button.
#include "base/alert.hpp"
#include "tests/process/expected_texts.hpp"

#include <gtest/gtest.h>

namespace kestrune::base {
namespace {

TEST(FatalAlert, TitledRemoteComputerWithTheBodyAsGiven) {
  const char* bodies[] = {"无法启动远程桌面组件。", "", "<b>not markup</b>", "a\n\nb", "%@ %d %s"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    const common::Dialog alert = fatalAlert(body);
    EXPECT_EQ(alert.title, harness::expected::kAlertTitle);
    EXPECT_EQ(alert.body, body);
    EXPECT_TRUE(alert.buttons.empty()) << "the platform's single default button only";
  }
}

// The server's text reaches the alert: whole, its control characters shown
// as visible signs, so that none ends it early or reaches a terminal.
TEST(FatalAlert, ControlCharactersInTheBodyShowAsVisibleSigns) {
  EXPECT_EQ(fatalAlert(std::string("维护\0中\x1b[2J", 14)).body, "维护␀中␛[2J");
  const std::string large(1024 * 1024, 'x');
  EXPECT_EQ(fatalAlert(large).body, large);
}

}  // namespace
}  // namespace kestrune::base
