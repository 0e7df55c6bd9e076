#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/descriptor.hpp"
#include "common/descriptor_io.hpp"
#include "common/spawn.hpp"
#include "common/split.hpp"
#include "platform/process.hpp"

namespace kestrune::platform {
namespace {

// A pipe end above the standard descriptors, close-on-exec, so that moving
// it onto 0 or 1 never meets itself.
int aboveStandard(int fd) {
  if (fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

// The read end of a pipe that holds `bytes`, and the writer that feeds it
// when they are more than the pipe's buffer can take at once.
struct InputPipe {
  int readEnd = -1;
  pid_t writer = -1;
};

std::optional<InputPipe> inputPipeWith(const std::string& bytes) {
  if (auto held = common::pipeHolding(bytes)) {
    const int readEnd = aboveStandard(held->release());
    if (readEnd < 0) return std::nullopt;
    return InputPipe{readEnd, -1};
  }
  // Too large for one buffer: a writer of its own feeds the pipe while the
  // program reads it (a write into a pipe whose reader is gone ends only
  // the writer).
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t writer = ::fork();
  if (writer == 0) {
    ::close(ends[0]);
    _exit(common::writeAll(ends[1], bytes) ? 0 : 1);
  }
  ::close(ends[1]);
  const int readEnd = aboveStandard(ends[0]);
  if (writer < 0 || readEnd < 0) {
    if (readEnd >= 0) ::close(readEnd);
    return std::nullopt;
  }
  return InputPipe{readEnd, writer};
}

// While it lives, children can be waited for: a process started with
// SIGCHLD ignored has its children reaped by the kernel, and their exit
// statuses are lost. What was there is put back, so that the RDP client
// inherits it.
class DefaultSigchld {
 public:
  DefaultSigchld() {
    struct sigaction waitable {};
    waitable.sa_handler = SIG_DFL;
    sigemptyset(&waitable.sa_mask);
    restore_ = ::sigaction(SIGCHLD, &waitable, &saved_) == 0;
  }
  ~DefaultSigchld() {
    if (restore_) ::sigaction(SIGCHLD, &saved_, nullptr);
  }
  DefaultSigchld(const DefaultSigchld&) = delete;
  DefaultSigchld& operator=(const DefaultSigchld&) = delete;

 private:
  struct sigaction saved_ {};
  bool restore_ = false;
};

}  // namespace

void replaceProcessFed(const std::string& path, const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment, const std::string& input) {
  const auto fed = inputPipeWith(input);
  if (!fed || ::dup2(fed->readEnd, 0) != 0) return;
  ::close(fed->readEnd);
  // A writer, if one feeds the pipe, stays a child of the program and ends
  // when the program has read everything.
  const common::ExecVector vector(argv);
  const common::ExecVector entries(environment);
  ::execve(path.c_str(), vector.data(), entries.data());
  ::close(0);
}

// The most of the process's own command line that is read.
constexpr std::size_t kCommandLineLimit = 1024 * 1024;

std::vector<std::string> ownCommandLine() {
  const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const auto bytes = common::readAll(fd, kCommandLineLimit);
  ::close(fd);
  if (!bytes) return {};
  const auto args = common::splitEnded(*bytes, '\0');
  return {args.begin(), args.end()};
}

HelperRun runHelper(const std::string& path, const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment, const std::string& input,
                    std::optional<std::size_t> outputLimit) {
  HelperRun run;
  const DefaultSigchld waitable;
  const auto fed = inputPipeWith(input);
  if (!fed) return run;
  int output[2] = {-1, -1};
  if (outputLimit && ::pipe2(output, O_CLOEXEC) == 0) {
    output[0] = aboveStandard(output[0]);
    output[1] = aboveStandard(output[1]);
  }
  common::SpawnOptions options;
  options.input = fed->readEnd;
  options.output = output[1];
  options.environment = environment;
  std::optional<common::Spawned> child;
  if (!outputLimit || (output[0] >= 0 && output[1] >= 0)) {
    child = common::spawnProcess(path, argv, options);
  }
  run.started = child && child->execError == 0;
  ::close(fed->readEnd);
  if (output[1] >= 0) ::close(output[1]);
  if (run.started && output[0] >= 0) {
    auto collected = common::readAll(output[0], *outputLimit);
    run.outputCut = !collected;
    run.output = std::move(collected).value_or(std::string());
  }
  if (output[0] >= 0) ::close(output[0]);
  if (child) {
    const auto status = common::awaitProcess(child->pid);
    if (run.started && status && WIFEXITED(*status)) run.exitStatus = WEXITSTATUS(*status);
  }
  if (fed->writer > 0) {
    if (!run.started) ::kill(fed->writer, SIGKILL);
    common::awaitProcess(fed->writer);
  }
  return run;
}

}  // namespace kestrune::platform
