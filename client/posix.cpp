#include "client/posix.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include "common/client_contract.hpp"
#include "common/descriptor.hpp"
#include "common/descriptor_io.hpp"
#include "common/exec.hpp"

namespace kestrune::client {
namespace {

// Passes on what the relay holds now; false at its end or on an error.
bool passOn(const Relay& relay) {
  char buffer[4096];
  const ssize_t got = ::read(relay.fd, buffer, sizeof buffer);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) return false;
  const std::string_view bytes(buffer, static_cast<std::size_t>(got));
  withoutSigpipe([bytes] { return common::writeAll(STDERR_FILENO, std::string(bytes)); });
  if (relay.seen) relay.seen(bytes);
  return true;
}

// How long to sleep between looks when the child's end cannot be watched
// and no interval is given.
constexpr std::chrono::milliseconds kUnwatchedInterval{200};

// Whether the child ended within `interval` (none: however long it takes),
// relaying meanwhile; true too when that cannot be watched, after
// sleeping, so that the caller looks with waitpid.
bool endsWithin(int pidfd, std::optional<std::chrono::milliseconds> interval, Relay* relay) {
  if (pidfd < 0) {
    std::this_thread::sleep_for(interval.value_or(kUnwatchedInterval));
    if (relay->fd >= 0 && !passOn(*relay)) relay->fd = -1;
    return true;
  }
  pollfd entries[2] = {{pidfd, POLLIN, 0}, {relay->fd, POLLIN, 0}};
  const int timeout = interval ? static_cast<int>(interval->count()) : -1;
  const int ready = ::poll(entries, relay->fd >= 0 ? 2 : 1, timeout);
  if (ready < 0) return errno != EINTR;
  if (relay->fd >= 0 && entries[1].revents != 0 && !passOn(*relay)) relay->fd = -1;
  return entries[0].revents != 0;
}

// What the relay still holds once the child has ended; a process the child
// left behind may hold its write end, so only what is there now.
void drain(const Relay& relay) {
  if (relay.fd < 0) return;
  while (passOn(relay)) {
    pollfd entry{relay.fd, POLLIN, 0};
    if (::poll(&entry, 1, 0) <= 0) return;
  }
}

}  // namespace

void withoutSigpipe(const std::function<bool()>& write) {
  sigset_t pipe, saved;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::sigprocmask(SIG_BLOCK, &pipe, &saved);
  if (!write() && errno == EPIPE) {
    const timespec now{};
    ::sigtimedwait(&pipe, nullptr, &now);
  }
  ::sigprocmask(SIG_SETMASK, &saved, nullptr);
}

void complain(const std::string& text) {
  withoutSigpipe([&text] {
    return std::fprintf(stderr, "%s: %s\n", common::kClientName, text.c_str()) >= 0 &&
           std::fflush(stderr) == 0;
  });
}

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::optional<int> startChild(const std::vector<std::string>& argv, common::SpawnOptions options) {
  options.endsWithParent = true;
  options.execFailure = std::string(common::kClientName) + ": cannot run " + argv[0] + "\n";
  // A child that could not run the program has said why and ended with 126
  // or 127; waiting for it shows that status.
  const auto child = common::spawnProcess(argv[0], argv, options);
  if (!child) return std::nullopt;
  return child->pid;
}

std::optional<int> waitForChild(int pid, const std::optional<std::chrono::milliseconds>& interval,
                                const std::function<void()>& watch, const Relay& relay) {
  const common::Descriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  Relay open = relay;
  for (;;) {
    if (interval) watch();
    if (!endsWithin(pidfd.get(), interval, &open)) continue;
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      drain(open);
      return status;
    }
    if (ended < 0 && errno != EINTR) return std::nullopt;
  }
}

void execHook(const std::string& hook, int status) {
  common::replaceProcess(hook, {hook, common::kExitedArgument, std::to_string(status)});
}

}  // namespace kestrune::client
