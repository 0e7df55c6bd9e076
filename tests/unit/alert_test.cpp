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
    const platform::Dialog alert = fatalAlert(body);
    EXPECT_EQ(alert.title, harness::expected::kAlertTitle);
    EXPECT_EQ(alert.body, body);
    EXPECT_TRUE(alert.buttons.empty()) << "the platform's single default button only";
  }
}

}  // namespace
}  // namespace kestrune::base
