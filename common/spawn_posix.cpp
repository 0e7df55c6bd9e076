#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/descriptor.hpp"
#include "common/exec.hpp"
#include "common/spawn.hpp"

namespace kestrune::common {
namespace {

// The lowest number above every one in `all`.
int above(const Placement* all, std::size_t count) {
  int lowest = 0;
  for (std::size_t i = 0; i < count; ++i) lowest = std::max(lowest, all[i].number + 1);
  return lowest;
}

// Places every descriptor as if at once: each source that is not where it
// goes is first copied above every number (close-on-exec), then each copy
// goes to its number; one already there is only kept across the exec.
bool place(Placement* all, std::size_t count, int high) {
  for (std::size_t i = 0; i < count; ++i) {
    if (all[i].source == all[i].number) continue;
    all[i].source = ::fcntl(all[i].source, F_DUPFD_CLOEXEC, high);
    if (all[i].source < 0) return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Placement& placement = all[i];
    if (placement.source == placement.number ? ::fcntl(placement.number, F_SETFD, 0) != 0
                                             : ::dup2(placement.source, placement.number) < 0) {
      return false;
    }
  }
  return true;
}

// In the child, between fork and exec: only async-signal-safe calls. The
// exec's error goes back to the parent through `report` (close-on-exec, so
// a successful exec closes it without a word); it is moved above every
// number first, so that no placement replaces it.
[[noreturn]] void becomeChild(const char* path, char* const* argv, char* const* environment,
                              const SpawnOptions& options, Placement* all, std::size_t count,
                              pid_t parent, int report) {
  const int high = above(all, count);
  const int moved = ::fcntl(report, F_DUPFD_CLOEXEC, high);
  int error = moved < 0 ? errno : 0;
  if (moved >= 0) report = moved;
  if (error == 0 && options.endsWithParent &&
      (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)) {
    error = ESRCH;
  }
  if (error == 0 && !place(all, count, high)) error = errno;
  if (error == 0) {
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
  // The child moves the sources of its copy.
  std::vector<Placement> all = options.placed;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  Descriptor reportRead(ends[0]);
  Descriptor reportWrite(ends[1]);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    becomeChild(path.c_str(), vector.data(), entries ? entries->data() : nullptr, options,
                all.data(), all.size(), parent, reportWrite.get());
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
