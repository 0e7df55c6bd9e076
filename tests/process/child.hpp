// Work run in a forked child of the test, for what must not touch the test
// process itself: namespaces of its own, a changed environment, state that
// lasts as long as a process.
#pragma once

#include <functional>
#include <string>

namespace kestrune::harness {

struct ChildResult {
  bool returned = false;  // the work returned, and its text crossed whole
  std::string text;       // what the work returned, or the text of what it threw
};

// Runs `work` in a forked child and answers what it returned. When it throws,
// `returned` is false and `text` says what was thrown; when the child dies,
// both are empty.
ChildResult inChild(const std::function<std::string()>& work);

}  // namespace kestrune::harness
