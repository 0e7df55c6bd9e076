// Running a program as a child to its end, its descriptors described as a
// table: one of ours passed as it is, bytes written into a pipe as the child
// reads them, a pipe whose bytes are handed over as they come. One loop
// writes, reads, looks at the child now and then, and waits; neither a pipe
// the child leaves unread nor a process it leaves behind holds it up.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/spawn.hpp"

namespace kestrune::common {

// A descriptor of ours, as it is; the caller keeps it open until the run
// returns.
struct Passed {
  int fd = -1;
};

// A pipe into which these bytes are written as the child reads them, then
// closed; writing stops when the child closes its end. The caller keeps the
// bytes until the run returns.
struct Fed {
  std::string_view bytes;
};

// A pipe whose bytes are handed to `seen` as they come, in order, at most
// `limit` of them: the pipe is closed once it would bring more (or fails
// to read), and the run says its reading was cut.
struct Collected {
  std::function<void(std::string_view)> seen;
  std::optional<std::size_t> limit;
};

// One of the child's descriptors: its number in the child, and what it is.
struct ChildDescriptor {
  template <typename What>
  ChildDescriptor(int number, What what) : number(number), gets(std::move(what)) {}
  int number;
  std::variant<Passed, Fed, Collected> gets;
};

// How a child is run: its descriptors (no number twice), its setting, and a
// look while it runs: `watch` is called with the child's id once it has
// been made, then again after each interval it answers, until it ends.
struct ChildRun : ChildSetting {
  std::vector<ChildDescriptor> descriptors;
  std::function<std::chrono::milliseconds(pid_t child)> watch;
};

// How a child ended.
struct ChildEnd {
  bool made = false;              // a child was made; when not, `execError` says why
  int execError = 0;              // the program could not be run: the child exited with 126 or 127
  std::optional<int> waitStatus;  // nothing when the end could not be learnt
  std::vector<int> cut;           // the numbers of the collected pipes whose reading was cut
  bool started() const { return made && execError == 0; }
};

// Runs the program at `path` (no search of PATH) with `argv` as `run`
// describes, and waits for its end; then hands over what the collected
// pipes hold at that moment (a process the child left may keep them open).
// Children can be waited for while it runs: SIGCHLD is set to its default,
// then put back as it was. A write into a pipe whose reader has gone
// fails without SIGPIPE.
ChildEnd runChild(const std::string& path, const std::vector<std::string>& argv,
                  const ChildRun& run);

}  // namespace kestrune::common
