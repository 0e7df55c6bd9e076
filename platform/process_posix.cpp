#include <fcntl.h>
#include <unistd.h>

#include "platform/process.hpp"

namespace kestrune::platform {

std::optional<int> pipeHolding(const std::string& bytes) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  const int readEnd = ends[0];
  const int writeEnd = ends[1];
  // A pipe may hold less than the hand-over by default; ask for room, and
  // never wait for a reader: the reader only exists after the exec.
  const int wanted = static_cast<int>(bytes.size());
  if (::fcntl(writeEnd, F_GETPIPE_SZ) < wanted) ::fcntl(writeEnd, F_SETPIPE_SZ, wanted);
  ::fcntl(writeEnd, F_SETFL, ::fcntl(writeEnd, F_GETFL) | O_NONBLOCK);
  const ssize_t written = bytes.empty() ? 0 : ::write(writeEnd, bytes.data(), bytes.size());
  ::close(writeEnd);
  if (written < 0 || static_cast<std::size_t>(written) != bytes.size() ||
      ::fcntl(readEnd, F_SETFD, 0) != 0) {
    ::close(readEnd);
    return std::nullopt;
  }
  return readEnd;
}

void replaceProcess(const std::string& path, const std::vector<std::string>& argv) {
  std::vector<char*> vector;
  vector.reserve(argv.size() + 1);
  for (const auto& argument : argv) vector.push_back(const_cast<char*>(argument.c_str()));
  vector.push_back(nullptr);
  ::execv(path.c_str(), vector.data());
}

}  // namespace kestrune::platform
