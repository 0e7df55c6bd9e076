#include "client/posix.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/client_contract.hpp"
#include "platform/descriptor.hpp"
#include "platform/process.hpp"

namespace kestrune::client {
namespace {

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void becomeChild(char* const* argv, int input, int inherited, pid_t parent,
                              const std::string& failure) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
  if (input == STDIN_FILENO) {
    ::fcntl(input, F_SETFD, 0);
  } else if (input != -1 && ::dup2(input, STDIN_FILENO) != STDIN_FILENO) {
    ::_exit(127);
  }
  if (inherited != -1) ::fcntl(inherited, F_SETFD, 0);
  ::execv(argv[0], argv);
  const int error = errno;
  const ssize_t ignored = ::write(STDERR_FILENO, failure.data(), failure.size());
  (void)ignored;
  ::_exit(error == EACCES || error == ENOEXEC ? 126 : 127);
}

// Whether the child ended within `interval`; true too when that cannot be
// watched, after sleeping, so that the caller looks with waitpid.
bool endsWithin(int pidfd, std::chrono::milliseconds interval) {
  if (pidfd < 0) {
    std::this_thread::sleep_for(interval);
    return true;
  }
  pollfd entry{pidfd, POLLIN, 0};
  const int ready = ::poll(&entry, 1, static_cast<int>(interval.count()));
  return ready > 0 || (ready < 0 && errno != EINTR);
}

}  // namespace

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::optional<int> startChild(const std::vector<std::string>& argv, int input, int inherited) {
  const platform::ExecVector vector(argv);
  const std::string failure = std::string(platform::kClientName) + ": cannot run " + argv[0] + "\n";
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) becomeChild(vector.data(), input, inherited, parent, failure);
  return pid;
}

std::optional<int> waitForChild(int pid, std::chrono::milliseconds interval,
                                const std::function<void()>& watch) {
  const platform::Descriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  for (;;) {
    watch();
    if (!endsWithin(pidfd.get(), interval)) continue;
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, pidfd.valid() ? 0 : WNOHANG);
    if (ended == pid) return status;
    if (ended < 0 && errno != EINTR) return std::nullopt;
  }
}

void execHook(const std::string& hook, int status) {
  platform::replaceProcess(hook, {hook, platform::kExitedArgument, std::to_string(status)});
}

}  // namespace kestrune::client
