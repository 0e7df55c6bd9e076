// Starting a program and waiting for it, as the launcher and the adapter do.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/descriptor.hpp"
#include "common/descriptor_io.hpp"
#include "common/spawn.hpp"

namespace kestrune::common {
namespace {

// Runs small programs through spawnProcess and checks what comes back: the error of the exec, the
// exit status and the bytes written. The tests fill in a SpawnOptions and hand it to a shared
// helper, which adds a pipe for standard output, starts the program, reads to the end and then
// waits for it. Status stays -1 unless the program exited by itself, so a failed start or a signal
// is never taken for exit 0.
struct Ended {
  int execError = 0;
  int status = -1;  // exit status, -1 when a signal ended it
  std::string output;
};

// Runs `path` with `argv` and `options`, its standard output collected.
Ended run(const std::string& path, const std::vector<std::string>& argv, SpawnOptions options) {
  int ends[2];
  EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  // Both ends move to 10 or above, clear of the standard numbers that a test may place, and keep
  // close-on-exec, so the child holds the pipe only through its standard output.
  Descriptor readEnd(::fcntl(ends[0], F_DUPFD_CLOEXEC, 10));
  Descriptor writeEnd(::fcntl(ends[1], F_DUPFD_CLOEXEC, 10));
  ::close(ends[0]);
  ::close(ends[1]);
  options.placed.push_back({STDOUT_FILENO, writeEnd.get()});
  const auto child = spawnProcess(path, argv, options);
  EXPECT_TRUE(child.has_value());
  if (!child) return {};
  // This process must drop its own write end first, or the read below would never meet the end of
  // the data.
  writeEnd.reset();
  // Reading comes before waiting: a child that fills the pipe blocks until someone reads, so
  // waiting first could hang.
  Ended ended{child->execError, -1, readAll(readEnd.get(), 1 << 20).value_or("(read error)")};
  const auto status = awaitProcess(child->pid);
  EXPECT_TRUE(status.has_value());
  if (status && WIFEXITED(*status)) ended.status = WEXITSTATUS(*status);
  return ended;
}

TEST(Spawn, RunsTheProgramWithExactlyTheGivenEnvironment) {
  SpawnOptions options;
  // The whole output is compared, so one variable inherited from the test would fail it.
  options.environment = std::vector<std::string>{"ONLY=this"};
  const Ended ended = run("/usr/bin/env", {"env"}, options);
  EXPECT_EQ(ended.execError, 0);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.output, "ONLY=this\n");
}

TEST(Spawn, KeepsThisEnvironmentWithoutOne) {
  ::setenv("KESTRUNE_SPAWN_TEST", "kept", 1);
  const Ended ended = run("/bin/sh", {"sh", "-c", "echo \"$KESTRUNE_SPAWN_TEST\""}, {});
  EXPECT_EQ(ended.output, "kept\n");
}

TEST(Spawn, GivesTheInputAndTheInheritedDescriptor) {
  const auto input = pipeHolding("fed");
  const auto extra = pipeHolding("extra");
  ASSERT_TRUE(input && extra);
  SpawnOptions options;
  // The extra descriptor is placed on its own number. pipeHolding makes it close-on-exec, so it
  // reaches the shell only if placing it there also clears that flag.
  options.placed = {{STDIN_FILENO, input->get()}, {extra->get(), extra->get()}};
  const std::string script = "cat; cat <&" + std::to_string(extra->get());
  const Ended ended = run("/bin/sh", {"sh", "-c", script}, options);
  EXPECT_EQ(ended.output, "fedextra");
  EXPECT_EQ(ended.status, 0);
}

TEST(Spawn, ReportsAProgramThatCannotRun) {
  // A name of its own, so that runs side by side never remove each other's.
  std::string plain = ::testing::TempDir() + "kestrune-spawn-plain-XXXXXX";
  // mkstemp creates the file without execute permission, hence EACCES and 126 below, against
  // ENOENT and 127 for a path that does not exist.
  Descriptor file(::mkstemp(plain.data()));
  ASSERT_TRUE(file.valid());
  struct Case {
    std::string path;
    int error;
    int status;
  };
  for (const Case& c : {Case{"/nonexistent/program", ENOENT, 127}, Case{plain, EACCES, 126}}) {
    SCOPED_TRACE(c.path);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    Descriptor errorRead(ends[0]);
    Descriptor errorWrite(ends[1]);
    SpawnOptions options;
    options.placed = {{STDERR_FILENO, errorWrite.get()}};
    options.execFailure = "cannot run\n";
    const Ended ended = run(c.path, {c.path}, options);
    // Closed before errorRead is read to its end, for the same reason as the write end in run.
    errorWrite.reset();
    EXPECT_EQ(ended.execError, c.error);
    EXPECT_EQ(ended.status, c.status);
    EXPECT_EQ(readAll(errorRead.get(), 1024), "cannot run\n");
  }
  ::unlink(plain.c_str());
}

}  // namespace
}  // namespace kestrune::common
