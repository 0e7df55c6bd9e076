// Running a child to its end with its descriptors as a table: what its one
// loop must get right, with the child's end watched through a pidfd and,
// where pidfd_open fails, by looking now and then. Each run is made in a
// child of the test with SIGPIPE at its default, so that a write into a
// pipe nobody reads would end it.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/child_run.hpp"
#include "common/descriptor.hpp"
#include "tests/process/child.hpp"

namespace kestrune::common {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Makes pidfd_open fail in this process and its children, as on a kernel
// that lacks it; true when it then fails.
bool refusePidfd() {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pidfd_open, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0 &&
         ::syscall(SYS_pidfd_open, ::getpid(), 0) < 0 && errno == ENOSYS;
}

// What `work` answers in a child of the test, with or without pidfd_open;
// a run held up for 20 s is ended.
std::string answerOf(bool pidfd, const std::function<std::string()>& work) {
  const auto answer = harness::inChild([&] {
    ::signal(SIGPIPE, SIG_DFL);
    ::alarm(20);
    if (!pidfd && !refusePidfd()) return std::string("pidfd_open still works");
    return work();
  });
  return answer.returned ? answer.text : "the run died: " + answer.text;
}

std::string endText(const ChildEnd& end) {
  if (!end.made) return "no child";
  if (!end.waitStatus) return "end unknown";
  if (WIFSIGNALED(*end.waitStatus)) return "killed by " + std::to_string(WTERMSIG(*end.waitStatus));
  return "exited " + std::to_string(WEXITSTATUS(*end.waitStatus));
}

std::vector<std::string> sh(const std::string& script) {
  return {"/bin/sh", "sh", "-c", script};
}

struct Case {
  const char* what;
  std::vector<std::string> program;  // its path, then its argument vector
  std::string input;                 // fed to its standard input
  std::optional<std::size_t> limit;  // on its standard output
  int execError;
  int exitStatus;
  std::string output;  // its standard output, as collected
  std::string errors;  // its standard error
  bool cut;            // the collection of its output cut
};

// What differs from the case when it is run; nothing when all is as it
// says.
std::string differences(const Case& c) {
  std::string output;
  std::string errors;
  ChildRun run;
  run.execFailure = "cannot run\n";
  run.descriptors.emplace_back(STDIN_FILENO, Fed{c.input});
  run.descriptors.emplace_back(
      STDOUT_FILENO, Collected{[&](std::string_view bytes) { output.append(bytes); }, c.limit});
  run.descriptors.emplace_back(
      STDERR_FILENO, Collected{[&](std::string_view bytes) { errors.append(bytes); }, {}});
  const std::vector<std::string> argv(c.program.begin() + 1, c.program.end());
  const ChildEnd end = runChild(c.program[0], argv, run);
  std::string found;
  const auto expect = [&found](bool same, const std::string& what) {
    if (!same) found += what + "; ";
  };
  expect(end.execError == c.execError, "exec error " + std::to_string(end.execError));
  expect(endText(end) == "exited " + std::to_string(c.exitStatus), endText(end));
  expect(output == c.output, std::to_string(output.size()) + " bytes of output, other ones");
  expect(errors == c.errors, "errors: " + errors);
  expect(end.cut == (c.cut ? std::vector<int>{STDOUT_FILENO} : std::vector<int>{}),
         end.cut.empty() ? "not cut" : "cut");
  return found;
}

// Bytes of every value, in a period that no buffer size divides.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

std::string lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + '\n';
  return text;
}

TEST(ChildRun, FeedsCollectsAndAnswersHowTheChildEnded) {
  std::string plain = ::testing::TempDir() + "kestrune-child-run-XXXXXX";  // not executable
  ASSERT_TRUE(Descriptor(::mkstemp(plain.data())).valid());
  const std::string big = pattern(5 << 20);  // more than any pipe buffer holds
  const std::string zeros(4096, '\0');
  // Its pipe enlarged, the last child leaves more than one read takes.
  const std::vector<std::string> bulk = {
      "/usr/bin/perl", "perl", "-e",
      "fcntl(STDOUT, 1031, 1 << 20) or die; syswrite(STDOUT, 'x' x 900000)"};
  // clang-format off
  const Case cases[] = {
      {"input and output past a pipe buffer, at once", sh("cat"), big, {}, 0, 0, big, "", false},
      {"input never read", sh("exit 3"), big, {}, 0, 3, "", "", false},
      {"input closed while it runs", sh("exec 0<&-; sleep 0.2; echo on"), big, {}, 0, 0, "on\n", "", false},
      {"output past the limit", sh("head -c 5000 /dev/zero"), "", 4096, 0, 0, zeros, "", true},
      {"output up to the limit", sh("head -c 4096 /dev/zero"), "", 4096, 0, 0, zeros, "", false},
      {"every byte in order", sh("seq 200000; seq 3 >&2"), "", {}, 0, 0, lines(200000), lines(3), false},
      {"all the output left at its end", bulk, "", {}, 0, 0, std::string(900000, 'x'), "", false},
      {"a missing program", {"/nonexistent/program", "x"}, "in", {}, ENOENT, 127, "", "cannot run\n", false},
      {"a file that cannot run", {plain, plain}, "", {}, EACCES, 126, "", "cannot run\n", false},
  };
  // clang-format on
  for (const bool pidfd : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (pidfd ? ", pidfd" : ", no pidfd"));
      EXPECT_EQ(answerOf(pidfd, [&c] { return differences(c); }), "");
    }
  }
  std::remove(plain.c_str());
}

TEST(ChildRun, AProcessLeftHoldingTheOutputDoesNotHoldUpTheEnd) {
  for (const bool pidfd : {true, false}) {
    SCOPED_TRACE(pidfd ? "pidfd" : "no pidfd");
    const std::string answer = answerOf(pidfd, [] {
      std::string output;
      ChildRun run;
      run.descriptors.emplace_back(
          STDOUT_FILENO, Collected{[&](std::string_view bytes) { output.append(bytes); }, {}});
      const auto began = Clock::now();
      const ChildEnd end = runChild("/bin/sh", {"sh", "-c", "sleep 30 & echo $!"}, run);
      const bool soon = Clock::now() - began < 10s;
      const pid_t left = std::atoi(output.c_str());
      if (left > 0) ::kill(left, SIGKILL);
      return std::string(soon ? "answered" : "held up") + ", " + endText(end) +
             (left > 0 && output.back() == '\n' ? ", its output seen" : ", output: " + output);
    });
    EXPECT_EQ(answer, "answered, exited 0, its output seen");
  }
}

// Output every few milliseconds must not bring the looks sooner.
TEST(ChildRun, WatchesWhileTheChildRunsAtTheIntervalItAnswers) {
  for (const bool pidfd : {true, false}) {
    SCOPED_TRACE(pidfd ? "pidfd" : "no pidfd");
    const std::string answer = answerOf(pidfd, [] {
      std::vector<Clock::time_point> looks;
      std::vector<std::chrono::milliseconds> intervals;
      pid_t watched = -1;
      ChildRun run;
      run.descriptors.emplace_back(STDOUT_FILENO, Collected{[](std::string_view) {}, {}});
      run.watch = [&](pid_t child) {
        watched = child;
        looks.push_back(Clock::now());
        intervals.push_back(looks.size() % 2 == 1 ? 40ms : 120ms);
        return intervals.back();
      };
      const std::string script =
          "i=0; while [ $i -lt 60 ]; do echo x; sleep 0.01; i=$((i + 1)); done";
      runChild("/bin/sh", {"sh", "-c", script}, run);
      std::string found;
      for (std::size_t i = 1; i < looks.size(); ++i) {
        if (looks[i] - looks[i - 1] < intervals[i - 1]) found += " look " + std::to_string(i);
      }
      if (looks.size() < 3) found += " only " + std::to_string(looks.size()) + " looks";
      if (watched <= 0) found += " no child given";
      return found.empty() ? std::string("looked on time") : "early or few:" + found;
    });
    EXPECT_EQ(answer, "looked on time");
  }
}

// Each passed under the other's number: the table is placed as if at once.
TEST(ChildRun, PassesDescriptorsUnderTheNumbersGiven) {
  const auto first = pipeHolding("first ");
  const auto second = pipeHolding("second");
  ASSERT_TRUE(first && second);
  const std::string answer = answerOf(true, [&] {
    std::string output;
    ChildRun run;
    run.descriptors.emplace_back(second->get(), Passed{first->get()});
    run.descriptors.emplace_back(first->get(), Passed{second->get()});
    run.descriptors.emplace_back(
        STDOUT_FILENO, Collected{[&](std::string_view bytes) { output.append(bytes); }, {}});
    const std::string script =
        "cat <&" + std::to_string(second->get()) + "; cat <&" + std::to_string(first->get());
    const ChildEnd end = runChild("/bin/sh", {"sh", "-c", script}, run);
    return endText(end) + ": " + output;
  });
  EXPECT_EQ(answer, "exited 0: first second");
}

}  // namespace
}  // namespace kestrune::common
