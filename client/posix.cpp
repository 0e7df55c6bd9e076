#include "client/posix.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrune::client {
namespace {

std::vector<char*> vectorOf(const std::vector<std::string>& argv) {
  std::vector<char*> vector;
  vector.reserve(argv.size() + 1);
  for (const auto& argument : argv) vector.push_back(const_cast<char*>(argument.c_str()));
  vector.push_back(nullptr);
  return vector;
}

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

}  // namespace

std::optional<std::string> readAll(int fd) {
  std::string bytes;
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) return bytes;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::optional<int> pipeHolding(const std::string& bytes) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  // The bytes go in before the reader exists: make room for them and never
  // wait for a reader that is not there yet.
  const int wanted = static_cast<int>(bytes.size());
  if (::fcntl(ends[1], F_GETPIPE_SZ) < wanted) ::fcntl(ends[1], F_SETPIPE_SZ, wanted);
  ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(ends[1], bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(ends[1]);
  if (done != bytes.size()) {
    ::close(ends[0]);
    return std::nullopt;
  }
  return ends[0];
}

std::optional<int> startChild(const std::vector<std::string>& argv, int input, int inherited) {
  std::vector<char*> vector = vectorOf(argv);
  const std::string failure = "sdl-freerdp-x86_64: cannot run " + argv[0] + "\n";
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) becomeChild(vector.data(), input, inherited, parent, failure);
  return pid;
}

std::optional<int> waitForChild(int pid) {
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, 0) == pid) return status;
    if (errno != EINTR) return std::nullopt;
  }
}

void execHook(const std::string& hook, int status) {
  const std::string statusText = std::to_string(status);
  std::vector<char*> vector = vectorOf({hook, "--exited", statusText});
  ::execv(hook.c_str(), vector.data());
}

}  // namespace kestrune::client
