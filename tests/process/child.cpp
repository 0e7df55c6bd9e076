/*
 * Runs a function in a forked child and brings its string, or the text of its exception, back over
 * a pipe. The first byte tells the two apart.
 */
#include "child.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>

namespace kestrune::harness {
namespace {

// The child's answer: 'r' and what the work returned, or 'e' and what it
// threw.
std::string answerOf(const std::function<std::string()>& work) {
  try {
    return 'r' + work();
  } catch (const std::exception& error) {
    return std::string("e") + error.what();
  } catch (...) {
    return "eunknown exception";
  }
}

bool writeAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string readAll(int fd) {
  std::string bytes;
  char chunk[4096];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) {
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return bytes;
}

}  // namespace

ChildResult inChild(const std::function<std::string()>& work) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    // _exit skips the exit handlers and stdio buffers inherited from the parent.
    _exit(writeAll(channel[1], answerOf(work)) ? 0 : 3);
  }
  // With this end open, readAll would never reach end of file.
  close(channel[1]);
  // Read before waitpid: a child with an answer larger than the pipe's buffer blocks until someone
  // reads.
  const std::string answer = child > 0 ? readAll(channel[0]) : "";
  close(channel[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  // A crash, a failed write or a failed fork gives the default result.
  if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.empty()) return {};
  return {answer.front() == 'r', answer.substr(1)};
}

}  // namespace kestrune::harness
