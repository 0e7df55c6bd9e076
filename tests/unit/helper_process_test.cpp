// Running a helper program with bytes on its standard input: every byte
// arrives, whether the pipe's buffer holds them all or a writer has to feed
// them; the exit status, a signal, a missing program and an output past its
// limit each come back as such.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/process.hpp"

extern char** environ;

namespace kestrune::platform {
namespace {

std::vector<std::string> ownEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

HelperRun shell(const std::string& script, const std::string& input,
                std::optional<std::size_t> limit = std::size_t{1 << 20}) {
  return runHelper("/bin/sh", {"sh", "-c", script}, ownEnvironment(), input, limit);
}

TEST(RunHelper, FeedsEveryByteWhateverTheSize) {
  // Up to the pipe's buffer, which can be enlarged to a megabyte; beyond
  // that a writer feeds it while the program reads.
  for (const std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{65536},
                                 std::size_t{(1 << 20) + 1}, std::size_t{3 << 20}}) {
    SCOPED_TRACE(size);
    std::string input(size, 'k');
    if (size > 0) input.back() = '\n';
    const HelperRun run = shell("wc -c", input);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(std::stoul(run.output), size);
  }
}

// Root may enlarge a pipe past the system's limit; everyone else needs the
// writer for three megabytes.
TEST(RunHelper, AWriterFeedsWhatNoBufferHolds) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    const std::string input(3 << 20, 'w');
    const HelperRun run = shell("wc -c", input);
    _exit(run.started && run.exitStatus == 0 && std::stoul(run.output) == input.size() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become another user; 1: bytes went missing";
}

TEST(RunHelper, LeavesNoChildBehind) {
  shell("head -c 1 >/dev/null", std::string(3 << 20, 'x'));  // reads little, the writer ends
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child is left";
}

TEST(RunHelper, TellsHowTheProgramEnded) {
  EXPECT_EQ(shell("exit 7", "").exitStatus, 7);
  const HelperRun killed = shell("kill -KILL $$", "");
  EXPECT_TRUE(killed.started);
  EXPECT_FALSE(killed.exitStatus);
  const HelperRun missing = runHelper("/nonexistent/kestrune-fetch", {"x"}, {}, "in", 100);
  EXPECT_FALSE(missing.started);
  const HelperRun chatty = shell("head -c 5000 /dev/zero", "", 4096);
  EXPECT_TRUE(chatty.outputCut);
  const HelperRun exact = shell("head -c 4096 /dev/zero", "", 4096);
  EXPECT_FALSE(exact.outputCut);
  EXPECT_EQ(exact.output.size(), 4096u);
}

// A launcher started with SIGCHLD ignored still learns how its helper
// ended, and hands the ignored signal on as it found it.
TEST(RunHelper, LearnsTheEndWithChildSignalsIgnored) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGCHLD, SIG_IGN);
    const HelperRun run = shell("exit 7", "");
    struct sigaction after {};
    sigaction(SIGCHLD, nullptr, &after);
    _exit(run.exitStatus == 7 ? (after.sa_handler == SIG_IGN ? 0 : 2) : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the status was lost; 2: SIGCHLD is no longer ignored";
}

TEST(ReplaceProcessFed, TheProgramReadsTheInputAsItsOwn) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    replaceProcessFed("/bin/sh", {"sh", "-c", "wc -c"}, ownEnvironment(),
                      std::string(2 << 20, 'x'));
    _exit(99);
  }
  close(out[1]);
  std::string output;
  char chunk[256];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) output.append(chunk, n);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(std::stoul(output), std::size_t{2 << 20});
}

}  // namespace
}  // namespace kestrune::platform
