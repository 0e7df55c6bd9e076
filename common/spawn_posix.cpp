#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "common/descriptor.hpp"
#include "common/exec.hpp"
#include "common/spawn.hpp"

namespace kestrune::common {
namespace {

// Moves `fd` onto `target` (or lets it stay open across the exec when it is
// there already); false when that fails.
bool place(int fd, int target) {
  if (fd == -1) return true;
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) == target;
}

// In the child, between fork and exec: only async-signal-safe calls. The
// exec's error goes back to the parent through `report` (close-on-exec, so
// a successful exec closes it without a word).
[[noreturn]] void becomeChild(const char* path, char* const* argv, char* const* environment,
                              const SpawnOptions& options, pid_t parent, int report) {
  int error = 0;
  if (options.endsWithParent &&
      (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)) {
    error = ESRCH;
  } else if (!place(options.input, STDIN_FILENO) || !place(options.output, STDOUT_FILENO) ||
             !place(options.errorOutput, STDERR_FILENO) ||
             (options.inherited != -1 && ::fcntl(options.inherited, F_SETFD, 0) != 0)) {
    error = errno;
  } else {
    if (environment) {
      ::execve(path, argv, environment);
    } else {
      ::execv(path, argv);
    }
    error = errno;
    if (!options.execFailure.empty()) {
      const ssize_t ignored =
          ::write(STDERR_FILENO, options.execFailure.data(), options.execFailure.size());
      (void)ignored;
    }
  }
  const ssize_t ignored = ::write(report, &error, sizeof error);
  (void)ignored;
  ::_exit(error == EACCES || error == ENOEXEC ? 126 : 127);
}

// The exec's error as the child reported it; 0 when the pipe closed without
// one, which is what a successful exec does.
int execErrorFrom(int report) {
  int error = 0;
  for (;;) {
    const ssize_t got = ::read(report, &error, sizeof error);
    if (got == static_cast<ssize_t>(sizeof error)) return error;
    if (got < 0 && errno == EINTR) continue;
    return got == 0 ? 0 : EIO;
  }
}

}  // namespace

std::optional<Spawned> spawnProcess(const std::string& path, const std::vector<std::string>& argv,
                                    const SpawnOptions& options) {
  const ExecVector vector(argv);
  std::optional<ExecVector> entries;
  if (options.environment) entries.emplace(*options.environment);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  Descriptor reportRead(ends[0]);
  Descriptor reportWrite(ends[1]);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    becomeChild(path.c_str(), vector.data(), entries ? entries->data() : nullptr, options, parent,
                reportWrite.get());
  }
  reportWrite.reset();
  return Spawned{pid, execErrorFrom(reportRead.get())};
}

std::optional<int> awaitProcess(pid_t pid) {
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid) return status;
    if (errno != EINTR) return std::nullopt;
  }
}

}  // namespace kestrune::common
