// The guard around the launcher's main-loop tasks: an exception on a road
// ends the run with the start failure's alert instead of unwinding through
// the loop.
#include "app/guard.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/main_loop.hpp"
#include "tests/process/expected_texts.hpp"

namespace kestrune::app {
namespace {

TEST(EscapedError, TheTextOfWhateverEscapes) {
  struct Row {
    const char* name;
    std::function<void()> work;
    std::optional<std::string> error;
  };
  const std::vector<Row> rows = {
      {"returns", [] {}, std::nullopt},
      {"runtime error", [] { throw std::runtime_error("no route"); }, "no route"},
      {"out of memory", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
      {"not an exception class", [] { throw 7; }, "unknown exception"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(escapedError(row.work), row.error);
  }
}

// Runs `first` and then a task that ends the process with status 3, both on
// the launcher's main loop, headless.
[[noreturn]] void runOnTheLoop(platform::Task first) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  platform::runWhenIdle(std::move(first));
  platform::runWhenIdle([] { std::exit(3); });
  platform::runMainLoop();
  std::exit(4);
}

class GuardedTask : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(GuardedTask, AnExceptionEndsTheRunWithTheStartAlert) {
  const std::string alert = "kestrune: no route\n" + harness::expected::kAlertTitle + "\n" +
                            harness::expected::kStartAlert + "\n";
  EXPECT_EXIT(runOnTheLoop(guarded([] { throw std::runtime_error("no route"); })),
              ::testing::ExitedWithCode(1), "^" + alert + "$");
}

TEST_F(GuardedTask, WorkThatReturnsLeavesTheLoopRunning) {
  EXPECT_EXIT(runOnTheLoop(guarded([] {})), ::testing::ExitedWithCode(3), "^$");
}

}  // namespace
}  // namespace kestrune::app
