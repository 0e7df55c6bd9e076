#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/child_run.hpp"
#include "common/descriptor.hpp"
#include "common/descriptor_io.hpp"
#include "common/split.hpp"
#include "platform/process.hpp"

namespace kestrune::platform {
namespace {

// The read end of a pipe that holds `bytes`: in its buffer when they fit,
// else fed by a writer of its own, a child that ends when it has written
// them or when the reader has gone (a write into a pipe whose reader is
// gone ends only the writer).
std::optional<common::Descriptor> fedPipe(const std::string& bytes) {
  if (auto held = common::pipeHolding(bytes)) return held;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  common::Descriptor readEnd(ends[0]);
  common::Descriptor writeEnd(ends[1]);
  const pid_t writer = ::fork();
  if (writer < 0) return std::nullopt;
  if (writer == 0) {
    readEnd.reset();
    ::_exit(common::writeAll(writeEnd.get(), bytes) ? 0 : 1);
  }
  return readEnd;
}

}  // namespace

void replaceProcessFed(const std::string& path, const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment, const std::string& input) {
  auto fed = fedPipe(input);
  if (!fed || ::dup2(fed->get(), 0) != 0) return;
  fed->reset();
  // A writer, if one feeds the pipe, stays a child of the program and ends
  // when the program has read everything: nothing of this process is left
  // to write.
  const common::ExecVector vector(argv);
  const common::ExecVector entries(environment);
  ::execve(path.c_str(), vector.data(), entries.data());
  ::close(0);
}

// The most of the process's own command line that is read.
constexpr std::size_t kCommandLineLimit = 1024 * 1024;

std::vector<std::string> ownCommandLine() {
  const common::Descriptor file(::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return {};
  const auto bytes = common::readAll(file.get(), kCommandLineLimit);
  if (!bytes) return {};
  const auto args = common::splitEnded(*bytes, '\0');
  return {args.begin(), args.end()};
}

HelperRun runHelper(const std::string& path, const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment, const std::string& input,
                    std::optional<std::size_t> outputLimit) {
  HelperRun run;
  common::ChildRun child;
  child.environment = environment;
  child.descriptors.emplace_back(STDIN_FILENO, common::Fed{input});
  if (outputLimit) {
    const auto keep = [&run](std::string_view bytes) { run.output.append(bytes); };
    child.descriptors.emplace_back(STDOUT_FILENO, common::Collected{keep, outputLimit});
  }
  const common::ChildEnd end = common::runChild(path, argv, child);
  run.started = end.started();
  run.outputCut = !end.cut.empty();
  if (run.outputCut) run.output.clear();
  if (run.started && end.waitStatus && WIFEXITED(*end.waitStatus)) {
    run.exitStatus = WEXITSTATUS(*end.waitStatus);
  }
  return run;
}

}  // namespace kestrune::platform
